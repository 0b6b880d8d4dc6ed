/*
 * Turns received XML into COM message objects and forwards writing to the messages themselves.
 * FromXML parses the text into name and value pairs, finds the row of kReceivedClasses for the
 * command, creates that row's class through COM and hands the pairs to the new object. The
 * caller's pointer is written only after all of this has succeeded. A further received command
 * takes a table row whose code, class and apply function belong together.
 */
#include "capmessages/cap_objects.h"
#include "capmessages/com_conversions.h"
#include "com/creation.h"

namespace capmessages {
namespace {

// Applies the parsed pairs to the message of a new object; E_FAIL when the
// object is not this library's.
template <class T>
HRESULT ApplyPairs(IQVExecMessage* object, const NameValueList& pairs) {
  const platform::com::ComPtr<typename T::ClassType> cls = CapClassOf<typename T::ClassType>(object);
  // COM creates the object from its registration, so it need not be this implementation. The cast
  // then gives null and the pairs are not applied.
  T* implementation = dynamic_cast<T*>(cls.Get());
  if (implementation == nullptr) return E_FAIL;
  implementation->message().SetValues(pairs);
  return S_OK;
}

struct ReceivedClass {
  int code;
  const CLSID* clsid;
  // Must be the ApplyPairs instance for the class that clsid names; with another one its cast
  // fails and FromXML answers E_FAIL.
  HRESULT (*apply)(IQVExecMessage*, const NameValueList&);
};

// The classes a received command becomes, by recognition code. The
// server-status request (no code) and the information request and response
// (no class) are not among them.
constexpr ReceivedClass kReceivedClasses[] = {
    {cmd_exec_registerAuthentication, &CLSID_QVExecRegisterAuthentication,
     &ApplyPairs<CQVExecRegisterAuthenticationObject>},
    {cmd_exec_responseAuthentication, &CLSID_QVExecResponseAuthentication,
     &ApplyPairs<CQVExecResponseAuthenticationObject>},
    {cmd_exec_registerRequest, &CLSID_QVExecRegisterRequest, &ApplyPairs<CQVExecRegisterRequestObject>},
    {cmd_exec_registerResponse, &CLSID_QVExecRegisterResponse, &ApplyPairs<CQVExecRegisterResponseObject>},
    {cmd_exec_acknowledgement, &CLSID_QVExecAcknowledgement, &ApplyPairs<CQVExecAcknowledgementObject>},
    {cmd_exec_unRegister, &CLSID_QVExecUnRegister, &ApplyPairs<CQVExecUnRegisterObject>},
    {cmd_exec_sessionUpdate, &CLSID_QVExecSessionUpdate, &ApplyPairs<CQVExecSessionUpdateObject>},
    {cmd_exec_profileUpdate, &CLSID_QVExecProfileUpdate, &ApplyPairs<CQVExecProfileUpdateObject>},
    {cmd_exec_callUpdate, &CLSID_QVExecCallUpdate, &ApplyPairs<CQVExecCallUpdateObject>},
    {cmd_exec_callAction, &CLSID_QVExecCallAction, &ApplyPairs<CQVExecCallActionObject>},
    {cmd_exec_callControlInfo, &CLSID_QVExecCallControlInfo, &ApplyPairs<CQVExecCallControlInfoObject>},
};

const ReceivedClass* ClassOfCode(int code) {
  for (const ReceivedClass& received : kReceivedClasses) {
    if (received.code == code) return &received;
  }
  return nullptr;
}

}  // namespace

HRESULT CQVExecXMLHelperObject::ToXML(IQVExecMessage* message, BSTR* xml) {
  if (message == nullptr) return E_POINTER;
  // The xml pointer is not checked here, so the answer to a null one is up to the message.
  return Guarded([&] { return message->ToXML(xml); });
}

HRESULT CQVExecXMLHelperObject::FromXML(BSTR xml, IQVExecMessage** message) {
  if (message == nullptr) return E_POINTER;
  return Guarded([&] {
    const std::string text = NarrowText(xml);
    if (text.empty()) return E_INVALIDARG;

    CProxyMessage parsed;  // holds the XML library while it parses
    parsed.LoadXML(text);
    // For callUpdate the code is cmd_exec_callUpdate, which selects CLSID_QVExecCallUpdate and its
    // apply function. A command outside the table gives null and ends in E_INVALIDARG.
    const ReceivedClass* received = ClassOfCode(parsed.ParseCommandType());
    if (received == nullptr) return E_INVALIDARG;

    // Owns the new object until Detach hands its reference to the caller, so a failure in apply
    // releases it.
    platform::com::ComPtr<IQVExecMessage> object;
    HRESULT hr = CoCreateInstance(*received->clsid, nullptr, CLSCTX_ALL, IID_IQVExecMessage, object.AsOut());
    if (FAILED(hr)) return hr;
    hr = received->apply(object.Get(), parsed.pairs);
    if (FAILED(hr)) return hr;
    *message = object.Detach();
    return S_OK;
  });
}

}  // namespace capmessages
