// QVProvXMLHelper: recognises a received provisioning document and builds
// the matching message object.
#include "com/creation.h"
#include "ossmessages/com_support.h"
#include "ossmessages/oss_classes.h"
#include "ossmessages/oss_message.h"
#include "ossmessages/oss_words.h"

using namespace oss;
using platform::com::ComPtr;

namespace {

struct Recognition {
  const CLSID* clsid;  // null: no object is made
  const IID* iid;
};

constexpr Recognition kNoObject{nullptr, nullptr};

template <class Interface>
constexpr Recognition Object(const CLSID& clsid) {
  return {&clsid, &Interface::kIid};
}

// What a document of the command builds. Most answers are told from the
// server's own requests by the result they carry.
Recognition Recognize(OssCommandCode code, bool has_result) {
  switch (code) {
    case kCodeRequestAuthentication:
      return has_result ? Object<IQVProvResponseAuthentication>(CLSID_QVProvResponseAuthentication)
                        : Object<IQVProvRequestAuthentication>(CLSID_QVProvRequestAuthentication);
    case kCodeRequestLogin:
      return has_result ? Object<IQVProvResponseLogin>(CLSID_QVProvResponseLogin) : kNoObject;
    case kCodeAddUserPhoneList:
      return has_result ? Object<IQVProvResponseAddUserPhoneList>(CLSID_QVProvResponseAddUserPhoneList) : kNoObject;
    case kCodeDeleteUserPhoneList:
      return has_result ? Object<IQVProvResponseDeleteUserPhoneList>(CLSID_QVProvResponseDeleteUserPhoneList)
                        : kNoObject;
    case kCodeGetUserCallLogs:
      return has_result ? Object<IQVProvResponseGetUserCallLogs>(CLSID_QVProvResponseGetUserCallLogs) : kNoObject;
    case kCodeGetUserList:
      return has_result ? Object<IQVProvResponseGetUserList>(CLSID_QVProvResponseGetUserList) : kNoObject;
    case kCodeGetUserPhoneList:
      return has_result ? Object<IQVProvResponseGetUserPhoneList>(CLSID_QVProvResponseGetUserPhoneList) : kNoObject;
    case kCodeGetUserService:
      return Object<IQVProvResponseGetUserService>(CLSID_QVProvResponseGetUserService);
    case kCodeModifyUserService:
      return Object<IQVProvResponseModifyUserService>(CLSID_QVProvResponseModifyUserService);
    default:
      return kNoObject;
  }
}

}  // namespace

CQVProvXMLHelper::~CQVProvXMLHelper() = default;

HRESULT CQVProvXMLHelper::ToXML(IQVProvMessage* message, BSTR* xml) {
  if (message == nullptr) return E_POINTER;
  return message->ToXML(xml);
}

HRESULT CQVProvXMLHelper::FromXML(BSTR xml, IQVProvMessage** message) {
  if (message == nullptr) return E_POINTER;
  *message = nullptr;
  return Guarded([&]() -> HRESULT {
    const std::string text = Narrow(xml);
    if (text.empty()) return E_INVALIDARG;

    // A message without a command name runs no typed reader: only protocol,
    // command name and result are wanted here.
    OssCommandCode code = kCodeNone;
    bool has_result = false;
    {
      CQVOSSMessage probe;
      probe.SetValues(probe.LoadXML(text));
      if (probe.protocol != W(kWordOssp)) return E_INVALIDARG;
      code = probe.ParseCommandType();
      has_result = probe.hasResult;
    }
    if (code == kCodeNone) return E_INVALIDARG;

    const Recognition recognition = Recognize(code, has_result);
    if (recognition.clsid == nullptr) return S_OK;
    ComPtr<IQVProvMessage> object;
    // Every message interface derives from IQVProvMessage alone, so the
    // pointer to the object's own interface is also its IQVProvMessage.
    HRESULT hr = CoCreateInstance(*recognition.clsid, nullptr, CLSCTX_ALL, *recognition.iid, object.AsOut());
    if (FAILED(hr)) return hr;
    CQVProvMessage* object_class = ClassOf<CQVProvMessage>(object.Get());
    if (object_class == nullptr) return E_POINTER;
    // The held message already carries its command name, so the typed
    // readers of commandData run this time.
    CQVOSSMessage& held = object_class->HeldMessage();
    held.SetValues(held.LoadXML(text));
    *message = object.Detach();
    return S_OK;
  });
}
