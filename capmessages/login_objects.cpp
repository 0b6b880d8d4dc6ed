// The COM objects of the login messages and the generic message class.
#include "capmessages/cap_objects.h"
#include "capmessages/com_conversions.h"

namespace capmessages {

// --- QVExecMessage: answers everything and writes nothing.

HRESULT CQVExecMessageObject::get_Protocol(QVProtocol*) { return S_OK; }
HRESULT CQVExecMessageObject::get_CommandType(QVExecCommandType*) { return S_OK; }
HRESULT CQVExecMessageObject::ToXML(BSTR*) { return S_OK; }
HRESULT CQVExecMessageObject::get_Version(BSTR*) { return S_OK; }

// S_FALSE is a success code as well, so a caller has to compare with S_OK; SUCCEEDED would take
// both answers as a yes.
HRESULT CQVExecMessageObject::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_IQVExecMessage ? S_OK : S_FALSE;
}

// --- QVExecRegisterAuthentication

HRESULT CQVExecRegisterAuthenticationObject::get_UserID(BSTR* value) { return TextOut(message().GetId(), value); }
// A null BSTR is taken as an empty id, since NarrowText maps it to "". The conversion allocates
// and may throw, hence Guarded.
HRESULT CQVExecRegisterAuthenticationObject::put_UserID(BSTR value) {
  return Guarded([&] {
    message().SetId(NarrowText(value));
    return S_OK;
  });
}
// The string from GetApplicationId lives until TextOut has made its BSTR, so the caller's text
// does not depend on the message afterwards.
HRESULT CQVExecRegisterAuthenticationObject::get_ApplicationID(BSTR* value) {
  return TextOut(message().GetApplicationId(), value);
}
HRESULT CQVExecRegisterAuthenticationObject::put_ApplicationID(BSTR value) {
  return Guarded([&] {
    message().SetApplicationId(NarrowText(value));
    return S_OK;
  });
}
// A text that is neither of the two CAP words still gives S_OK, with ut_unknown as the value.
HRESULT CQVExecRegisterAuthenticationObject::get_UserType(QVUserTypes* value) {
  return UserTypeOut(message().GetUserType(), value);
}
HRESULT CQVExecRegisterAuthenticationObject::put_UserType(QVUserTypes value) {
  return Guarded([&] {
    // The word goes to a local first, so the setter runs only for an accepted type. For ut_unknown
    // the caller gets E_INVALIDARG and the message keeps its former text.
    std::string word;
    const HRESULT hr = UserTypeIn(value, &word);
    if (SUCCEEDED(hr)) message().SetUserType(word);
    return hr;
  });
}

// --- QVExecResponseAuthentication

HRESULT CQVExecResponseAuthenticationObject::get_Version(BSTR*) { return E_NOTIMPL; }
HRESULT CQVExecResponseAuthenticationObject::get_Nonce(BSTR* value) { return TextOut(message().GetNonce(), value); }
HRESULT CQVExecResponseAuthenticationObject::get_Algorithm(BSTR* value) {
  return TextOut(message().GetAlgorithm(), value);
}
HRESULT CQVExecResponseAuthenticationObject::get_FailureCause(BSTR* value) {
  return TextOut(message().GetFailureCause(), value);
}
HRESULT CQVExecResponseAuthenticationObject::get_UserType(QVUserTypes* value) {
  return UserTypeOut(message().GetUserType(), value);
}
// The pointer test decides the code: null gives E_POINTER, any other pointer E_NOTIMPL with
// nothing written to it, so the caller must not read the value.
HRESULT CQVExecResponseAuthenticationObject::get_ApplicationID(BSTR* value) { return value ? E_NOTIMPL : E_POINTER; }
HRESULT CQVExecResponseAuthenticationObject::get_UserID(BSTR* value) { return value ? E_NOTIMPL : E_POINTER; }

// --- QVExecRegisterRequest

HRESULT CQVExecRegisterRequestObject::get_SecurePassword(BSTR* value) {
  return TextOut(message().GetSecurePassword(), value);
}
// Stores straight into the field, with null taken as an empty password. The conversion is finished
// before the assignment, so if it throws, the former text stays and the caller gets E_FAIL.
HRESULT CQVExecRegisterRequestObject::put_SecurePassword(BSTR value) {
  return TextInOrEmpty(value, &message().securePassword);
}
HRESULT CQVExecRegisterRequestObject::get_UserType(QVUserTypes* value) {
  return UserTypeOut(message().GetUserType(), value);
}
HRESULT CQVExecRegisterRequestObject::put_UserType(QVUserTypes value) {
  return Guarded([&] {
    std::string word;
    const HRESULT hr = UserTypeIn(value, &word);
    if (SUCCEEDED(hr)) message().SetUserType(word);
    return hr;
  });
}
HRESULT CQVExecRegisterRequestObject::get_ApplicationID(BSTR* value) {
  return TextOut(message().GetApplicationId(), value);
}
HRESULT CQVExecRegisterRequestObject::put_ApplicationID(BSTR value) {
  return Guarded([&] {
    message().SetApplicationId(NarrowText(value));
    return S_OK;
  });
}
HRESULT CQVExecRegisterRequestObject::get_UserID(BSTR* value) { return TextOut(message().GetId(), value); }
HRESULT CQVExecRegisterRequestObject::put_UserID(BSTR value) {
  return Guarded([&] {
    message().SetId(NarrowText(value));
    return S_OK;
  });
}

// --- QVExecRegisterResponse

HRESULT CQVExecRegisterResponseObject::get_Version(BSTR*) { return E_NOTIMPL; }
// Converts the stored text at each call: "12" gives 12, and an empty field gives 0 with S_OK.
HRESULT CQVExecRegisterResponseObject::get_NumMonitoredUsers(LONG* value) {
  return NumberOut(message().GetNumMonitoredUsers(), value);
}
// Only the word "true" gives 1; a field holding "1" reads as 0.
HRESULT CQVExecRegisterResponseObject::get_CallDetailsEnabled(LONG* value) {
  return FlagOut(message().GetCallDetailsEnabled(), value);
}
HRESULT CQVExecRegisterResponseObject::get_FailureCause(BSTR* value) {
  return TextOut(message().GetFailureCause(), value);
}
// Reads the member directly; GetUserUid of this class would return the same text.
HRESULT CQVExecRegisterResponseObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }
HRESULT CQVExecRegisterResponseObject::get_UserType(QVUserTypes* value) {
  return UserTypeOut(message().GetUserType(), value);
}
HRESULT CQVExecRegisterResponseObject::get_ApplicationID(BSTR* value) {
  return TextOut(message().GetApplicationId(), value);
}
HRESULT CQVExecRegisterResponseObject::get_UserID(BSTR* value) { return TextOut(message().GetId(), value); }

// --- QVExecAcknowledgement

HRESULT CQVExecAcknowledgementObject::put_Message(BSTR value) { return TextIn(value, &message().message); }
// ToXML identifies the acknowledged message by this name, so it has to be set before the document
// is written. Null is refused with E_INVALIDARG and the former name stays.
HRESULT CQVExecAcknowledgementObject::put_MessageName(BSTR value) { return TextIn(value, &message().messageName); }
// Both answers are failure codes and the value is stored nowhere: zero gives E_INVALIDARG, any
// other number E_NOTIMPL.
HRESULT CQVExecAcknowledgementObject::put_Failure(LONG value) { return value != 0 ? E_NOTIMPL : E_INVALIDARG; }
// The text can be read back through get_FailureCause, but ToXML does not put it in the document.
HRESULT CQVExecAcknowledgementObject::put_FailureCause(BSTR value) { return TextIn(value, &message().failureCause); }
HRESULT CQVExecAcknowledgementObject::get_FailureCause(BSTR* value) { return TextOut(message().failureCause, value); }
HRESULT CQVExecAcknowledgementObject::get_MessageName(BSTR* value) { return TextOut(message().messageName, value); }
HRESULT CQVExecAcknowledgementObject::get_Message(BSTR* value) { return TextOut(message().message, value); }
// The member has to be read here: CAcknowledgement does not override GetUserUid, so the getter
// would give an empty string.
HRESULT CQVExecAcknowledgementObject::get_UserUID(BSTR* value) { return TextOut(message().userUid, value); }
HRESULT CQVExecAcknowledgementObject::put_UserUID(BSTR value) { return TextIn(value, &message().userUid); }
HRESULT CQVExecAcknowledgementObject::get_UserType(QVUserTypes* value) {
  return UserTypeOut(message().GetUserType(), value);
}
// Needs no local word, because UserTypeIn assigns the field only for an accepted type.
HRESULT CQVExecAcknowledgementObject::put_UserType(QVUserTypes value) { return UserTypeIn(value, &message().userType); }
HRESULT CQVExecAcknowledgementObject::get_ApplicationID(BSTR* value) {
  return TextOut(message().GetApplicationId(), value);
}
// Null is refused here and in put_UserID, while the registerAuthentication and registerRequest
// objects store it as an empty text.
HRESULT CQVExecAcknowledgementObject::put_ApplicationID(BSTR value) { return TextIn(value, &message().applicationId); }
HRESULT CQVExecAcknowledgementObject::get_UserID(BSTR* value) { return TextOut(message().GetId(), value); }
HRESULT CQVExecAcknowledgementObject::put_UserID(BSTR value) { return TextIn(value, &message().id); }

}  // namespace capmessages
