// The in-process server: its classes and its type library.
#include "capmessages/cap_objects.h"
#include "com/module.h"

namespace capmessages {
namespace {

// A message object's constructor raises when the XML library cannot be set
// up; no exception may leave the class factory.
template <class T>
HRESULT Create(REFIID iid, void** object) {
  try {
    return platform::com::CreateComInstance<T>(iid, object);
  } catch (...) {
    // COM callers expect a null out pointer after a failed creation. The caller may have passed no
    // place for it, so that is tested before the write.
    if (object != nullptr) *object = nullptr;
    return E_FAIL;
  }
}

// Builds one table row. Adjacent wide literals join at compile time, so coclass must be a literal:
// L"QVExecMessage" gives the ProgIDs CapMessages.QVExecMessage.1 and CapMessages.QVExecMessage and
// the description QVExecMessage Class.
#define CAP_CLASS(coclass, clsid, type)                                                                        \
  platform::com::ModuleClass {                                                                                 \
    {clsid, L"CapMessages." coclass L".1", L"CapMessages." coclass, coclass L" Class", L"Free"}, &Create<type> \
  }

// Each row ties a class id to the Create instance for its implementation. The collection's name is
// spelled with Id in the ProgID but with ID in its CLSID constant.
const platform::com::ModuleClass kClasses[] = {
    CAP_CLASS(L"QVExecMessage", CLSID_QVExecMessage, CQVExecMessageObject),
    CAP_CLASS(L"QVExecRegisterAuthentication", CLSID_QVExecRegisterAuthentication, CQVExecRegisterAuthenticationObject),
    CAP_CLASS(L"QVExecResponseAuthentication", CLSID_QVExecResponseAuthentication, CQVExecResponseAuthenticationObject),
    CAP_CLASS(L"QVExecRegisterRequest", CLSID_QVExecRegisterRequest, CQVExecRegisterRequestObject),
    CAP_CLASS(L"QVExecRegisterResponse", CLSID_QVExecRegisterResponse, CQVExecRegisterResponseObject),
    CAP_CLASS(L"QVExecAcknowledgement", CLSID_QVExecAcknowledgement, CQVExecAcknowledgementObject),
    CAP_CLASS(L"QVExecUnRegister", CLSID_QVExecUnRegister, CQVExecUnRegisterObject),
    CAP_CLASS(L"QVExecSessionUpdate", CLSID_QVExecSessionUpdate, CQVExecSessionUpdateObject),
    CAP_CLASS(L"QVExecProfileUpdate", CLSID_QVExecProfileUpdate, CQVExecProfileUpdateObject),
    CAP_CLASS(L"QVExecCallUpdate", CLSID_QVExecCallUpdate, CQVExecCallUpdateObject),
    CAP_CLASS(L"QVExecCallAction", CLSID_QVExecCallAction, CQVExecCallActionObject),
    CAP_CLASS(L"QVExecCallControlInfo", CLSID_QVExecCallControlInfo, CQVExecCallControlInfoObject),
    CAP_CLASS(L"QVExecServerStatusRequest", CLSID_QVExecServerStatusRequest, CQVExecServerStatusRequestObject),
    CAP_CLASS(L"CallInIdCollection", CLSID_CallInIDCollection, CCallInIdCollectionObject),
    CAP_CLASS(L"QVExecXMLHelper", CLSID_QVExecXMLHelper, CQVExecXMLHelperObject),
};

#undef CAP_CLASS

// The function's address serves just to find the binary that holds this code, whose path is then
// registered; Create is not called here.
HRESULT RegisterTypeLibrary() {
  return platform::com::RegisterTypeLibrary(
      platform::com::ModulePathOf(reinterpret_cast<const void*>(&Create<CQVExecMessageObject>)), LIBID_CAPMESSAGESLib,
      L"Quaventa Execution Data Library Version 1.0", L"1.0");
}

HRESULT UnregisterTypeLibrary() { return platform::com::UnregisterTypeLibrary(LIBID_CAPMESSAGESLib); }

}  // namespace
}  // namespace capmessages

// Stands outside the namespaces, so the names are qualified; those in the unnamed namespace can
// still be reached within this source file.
CTI_COM_SERVER_WITH(capmessages::kClasses, capmessages::RegisterTypeLibrary, capmessages::UnregisterTypeLibrary)
