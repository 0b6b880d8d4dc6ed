// The implementations of the COM classes: one object per message, owning
// its message object, and the generic message, the collection and the
// factory. Internal to this library; others see cap_classes.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capmessages/cap_classes.h"
#include "capmessages/com_conversions.h"
#include "capmessages/login_messages.h"
#include "capmessages/session_messages.h"
#include "com/object.h"

namespace capmessages {

// IQVExecMessage for every message class, over the message object it owns.
template <class Derived, class Class, class Message>
class CapMessageObject : public platform::com::ComObject<Derived, Class> {
 public:
  using ClassType = Class;

  // These four answer the whole of IQVExecMessage from the owned message object or a constant, so
  // a message class below adds just its own properties.
  HRESULT get_Protocol(QVProtocol* value) override;
  HRESULT get_CommandType(QVExecCommandType* value) override;
  HRESULT ToXML(BSTR* xml) override;
  // Stays virtual, and two classes below, the authentication response and the register response,
  // replace it with their own.
  HRESULT get_Version(BSTR* value) override;

  // The message object; also what the factory fills.
  Message& message() const { return *message_; }

 protected:
  // A failed set-up of the XML library raises here; the class factory
  // turns that into a failed creation.
  CapMessageObject() : message_(std::make_unique<Message>()) {}
  // Protected, so code outside the hierarchy cannot delete the object directly; its end comes
  // through the reference count.
  ~CapMessageObject() override = default;

 private:
  // Created with the COM object and destroyed with it, so a reference taken from message() must
  // not outlive the COM object. The pointer's constness does not reach the message, which is why
  // the const message() can hand out something writable.
  std::unique_ptr<Message> message_;
};

// Writes a constant, proto_cap (1), because the message classes built on this template belong to
// one protocol. The definitions stand in the header since a template must be visible where it is
// instantiated.
template <class Derived, class Class, class Message>
HRESULT CapMessageObject<Derived, Class, Message>::get_Protocol(QVProtocol* value) {
  if (value == nullptr) return E_POINTER;
  *value = proto_cap;
  return S_OK;
}

// The number comes from the message object and is cast without a check, so the message classes'
// numbers must agree with QVExecCommandType: 9 reads as cmd_exec_callUpdate.
template <class Derived, class Class, class Message>
HRESULT CapMessageObject<Derived, Class, Message>::get_CommandType(QVExecCommandType* value) {
  if (value == nullptr) return E_POINTER;
  *value = static_cast<QVExecCommandType>(message_->commandNumber);
  return S_OK;
}

// Builds the document anew on each call, so a property set between two calls shows in the second
// text. The null check comes first, which spares building a text that has nowhere to go.
template <class Derived, class Class, class Message>
HRESULT CapMessageObject<Derived, Class, Message>::ToXML(BSTR* xml) {
  if (xml == nullptr) return E_POINTER;
  return Guarded([&] { return TextOut(message_->ToXML(), xml); });
}

// The version is asked of the message object, not kept here, so it reflects what that object
// reports at the time of the call.
template <class Derived, class Class, class Message>
HRESULT CapMessageObject<Derived, Class, Message>::get_Version(BSTR* value) {
  return Guarded([&] { return TextOut(message_->GetVersion(), value); });
}

// The generic message class: registered, created by no component.
class CQVExecMessageObject final
    : public platform::com::ComObject<CQVExecMessageObject, IQVExecMessage, ISupportErrorInfo> {
 public:
  // This class implements the four methods itself. It derives from ComObject directly, not from
  // CapMessageObject, so it owns no message object to delegate to.
  HRESULT get_Protocol(QVProtocol* value) override;
  HRESULT get_CommandType(QVExecCommandType* value) override;
  HRESULT ToXML(BSTR* xml) override;
  HRESULT get_Version(BSTR* value) override;
  // The single method of ISupportErrorInfo, by which automation clients ask whether an interface
  // reports rich error information. No other class in this header lists that interface.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  // Private, so neither a local variable nor a delete from outside compiles. The override shows
  // that the base destructor is virtual, so destruction through the base reaches this class. The
  // other object classes here follow the same pattern.
  ~CQVExecMessageObject() override = default;
};

// Passes itself as the first template argument, so the base knows the final type. The six methods
// come from CQVExecRegisterAuthentication, as the type library interface declares none of its own;
// a holder of just that interface must go through CapClassOf to reach them.
class CQVExecRegisterAuthenticationObject final
    : public CapMessageObject<CQVExecRegisterAuthenticationObject, CQVExecRegisterAuthentication,
                              CRegisterAuthentication> {
 public:
  HRESULT get_UserID(BSTR* value) override;
  HRESULT put_UserID(BSTR value) override;
  HRESULT get_ApplicationID(BSTR* value) override;
  HRESULT put_ApplicationID(BSTR value) override;
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT put_UserType(QVUserTypes value) override;

 private:
  ~CQVExecRegisterAuthenticationObject() override = default;
};

// Read-only from outside: there are getters but no setters, so the values come in through
// message(), which the factory fills. Nonce, Algorithm and FailureCause belong to the type library
// interface, while the last three getters belong to the class behind it.
class CQVExecResponseAuthenticationObject final
    : public CapMessageObject<CQVExecResponseAuthenticationObject, CQVExecResponseAuthentication,
                              CResponseAuthentication> {
 public:
  // Replaces the shared get_Version of CapMessageObject, so a change to the shared one does not
  // reach this class.
  HRESULT get_Version(BSTR* value) override;
  HRESULT get_Nonce(BSTR* value) override;
  HRESULT get_Algorithm(BSTR* value) override;
  HRESULT get_FailureCause(BSTR* value) override;
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT get_ApplicationID(BSTR* value) override;
  HRESULT get_UserID(BSTR* value) override;

 private:
  ~CQVExecResponseAuthenticationObject() override = default;
};

// Offers four read and write pairs, for the password, user type, application id and user id. None
// is in the type library interface, so filling this message takes the CQVExecRegisterRequest class
// pointer.
class CQVExecRegisterRequestObject final
    : public CapMessageObject<CQVExecRegisterRequestObject, CQVExecRegisterRequest, CRegisterRequest> {
 public:
  HRESULT get_SecurePassword(BSTR* value) override;
  HRESULT put_SecurePassword(BSTR value) override;
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT put_UserType(QVUserTypes value) override;
  HRESULT get_ApplicationID(BSTR* value) override;
  HRESULT put_ApplicationID(BSTR value) override;
  HRESULT get_UserID(BSTR* value) override;
  HRESULT put_UserID(BSTR value) override;

 private:
  ~CQVExecRegisterRequestObject() override = default;
};

// Getters alone, like the authentication response. The first group after get_Version is open to
// type library clients; from get_UserUID on, the methods need the class pointer.
class CQVExecRegisterResponseObject final
    : public CapMessageObject<CQVExecRegisterResponseObject, CQVExecRegisterResponse, CRegisterResponse> {
 public:
  // Also replaces the shared get_Version, as the authentication response does.
  HRESULT get_Version(BSTR* value) override;
  HRESULT get_NumMonitoredUsers(LONG* value) override;
  HRESULT get_CallDetailsEnabled(LONG* value) override;
  HRESULT get_FailureCause(BSTR* value) override;
  HRESULT get_UserUID(BSTR* value) override;
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT get_ApplicationID(BSTR* value) override;
  HRESULT get_UserID(BSTR* value) override;

 private:
  ~CQVExecRegisterResponseObject() override = default;
};

// The type library interface can just write the first four properties; reading them back, and the
// user properties, goes through the class.
class CQVExecAcknowledgementObject final
    : public CapMessageObject<CQVExecAcknowledgementObject, CQVExecAcknowledgement, CAcknowledgement> {
 public:
  HRESULT put_Message(BSTR value) override;
  HRESULT put_MessageName(BSTR value) override;
  // The one property here without a getter. It is a call of its own, separate from
  // put_FailureCause, so a caller reporting a failure has two properties to set.
  HRESULT put_Failure(LONG value) override;
  HRESULT put_FailureCause(BSTR value) override;
  HRESULT get_FailureCause(BSTR* value) override;
  HRESULT get_MessageName(BSTR* value) override;
  HRESULT get_Message(BSTR* value) override;
  HRESULT get_UserUID(BSTR* value) override;
  HRESULT put_UserUID(BSTR value) override;
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT put_UserType(QVUserTypes value) override;
  HRESULT get_ApplicationID(BSTR* value) override;
  HRESULT put_ApplicationID(BSTR value) override;
  HRESULT get_UserID(BSTR* value) override;
  HRESULT put_UserID(BSTR value) override;

 private:
  ~CQVExecAcknowledgementObject() override = default;
};

// User type, application id and logout reason are type library properties with both directions.
// The user UID pair is the class's addition, so it needs CapClassOf.
class CQVExecUnRegisterObject final : public CapMessageObject<CQVExecUnRegisterObject, CQVExecUnRegister, CUnRegister> {
 public:
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT put_UserType(QVUserTypes value) override;
  HRESULT get_ApplicationID(BSTR* value) override;
  HRESULT put_ApplicationID(BSTR value) override;
  HRESULT get_UserLogoutReason(BSTR* value) override;
  HRESULT put_UserLogoutReason(BSTR value) override;
  HRESULT get_UserUID(BSTR* value) override;
  HRESULT put_UserUID(BSTR value) override;

 private:
  ~CQVExecUnRegisterObject() override = default;
};

// Getters alone; the last two, BPhone and UserUID, are not in the type library interface.
class CQVExecSessionUpdateObject final
    : public CapMessageObject<CQVExecSessionUpdateObject, CQVExecSessionUpdate, CSessionUpdate> {
 public:
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT get_NumCalls(LONG* value) override;
  HRESULT get_MaxCalls(LONG* value) override;
  HRESULT get_OffHook(LONG* value) override;
  HRESULT get_EPControl(LONG* value) override;
  HRESULT get_Conference(LONG* value) override;
  HRESULT get_ConferenceState(QVConfState* value) override;
  // Hands out an interface pointer where the other getters here give plain values or text. By the
  // COM rules, the caller releases the pointer it receives.
  HRESULT get_CallInIDCollection(ICallInIdCollection** value) override;
  HRESULT get_MonitoredUserUID(BSTR* value) override;
  HRESULT get_BPhone(LONG* value) override;
  HRESULT get_UserUID(BSTR* value) override;

 private:
  ~CQVExecSessionUpdateObject() override = default;
};

// The 26 getters up to get_Title implement the type library interface, with dispids 5 to 30, and
// get_UserUID implements the class's one addition. The order here has no effect on the vtable,
// which follows the declarations in the interface; a new property must be placed there with care.
class CQVExecProfileUpdateObject final
    : public CapMessageObject<CQVExecProfileUpdateObject, CQVExecProfileUpdate, CProfileUpdate> {
 public:
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT get_InitialUpdate(LONG* value) override;
  HRESULT get_FirstName(BSTR* value) override;
  HRESULT get_LastName(BSTR* value) override;
  HRESULT get_Phone(BSTR* value) override;
  HRESULT get_Extension(BSTR* value) override;
  HRESULT get_Email(BSTR* value) override;
  HRESULT get_GroupName(BSTR* value) override;
  HRESULT get_ServiceProviderName(BSTR* value) override;
  HRESULT get_SupportEmail(BSTR* value) override;
  HRESULT get_CFA(QVSwitch* value) override;
  HRESULT get_CPE(BSTR* value) override;
  HRESULT get_DND(QVSwitch* value) override;
  HRESULT get_LNRD(QVSwitch* value) override;
  HRESULT get_OI(QVSwitch* value) override;
  HRESULT get_RO(QVSwitch* value) override;
  HRESULT get_LI(QVSwitch* value) override;
  HRESULT get_VoiceMessaging(QVSwitch* value) override;
  HRESULT get_VoiceMessagingGroup(QVSwitch* value) override;
  HRESULT get_ThirdPartyVoiceMessaging(QVSwitch* value) override;
  HRESULT get_ThirdPartyVoiceMessagingGroup(QVSwitch* value) override;
  HRESULT get_MonitoredUserUID(BSTR* value) override;
  HRESULT get_Mobile(BSTR* value) override;
  HRESULT get_Pager(BSTR* value) override;
  HRESULT get_Department(BSTR* value) override;
  HRESULT get_Title(BSTR* value) override;
  HRESULT get_UserUID(BSTR* value) override;

 private:
  ~CQVExecProfileUpdateObject() override = default;
};

// Thirteen getters implement dispids 5 to 17 of the interface; get_UserUID is the class's
// addition.
class CQVExecCallUpdateObject final : public CapMessageObject<CQVExecCallUpdateObject, CQVExecCallUpdate, CCallUpdate> {
 public:
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT get_CallID(BSTR* value) override;
  HRESULT get_ExtTrackingID(BSTR* value) override;
  HRESULT get_Appearance(LONG* value) override;
  HRESULT get_Personality(QVPersonality* value) override;
  HRESULT get_State(QVCallState* value) override;
  HRESULT get_ReleaseCause(QVReleaseCause* value) override;
  HRESULT get_RemoteCountryCode(BSTR* value) override;
  HRESULT get_RemoteNumber(BSTR* value) override;
  HRESULT get_RemoteName(BSTR* value) override;
  // Override requires the exact name, so this spelling has to change together with the one in the
  // interface.
  HRESULT get_LocalAtlType(QVLocalAltType* value) override;
  HRESULT get_MonitoredUserUID(BSTR* value) override;
  HRESULT get_Department(BSTR* value) override;
  HRESULT get_UserUID(BSTR* value) override;

 private:
  ~CQVExecCallUpdateObject() override = default;
};

// The interface can just write this message. The class adds the UserUID pair and a getter for the
// user type, while the action type and its parameters have no getter.
class CQVExecCallActionObject final : public CapMessageObject<CQVExecCallActionObject, CQVExecCallAction, CCallAction> {
 public:
  HRESULT put_UserType(QVUserTypes value) override;
  HRESULT put_ActionType(QVCallActionType value) override;
  // The attribute's name is an argument, so the parameters of different actions share one method
  // instead of having a setter each.
  HRESULT put_ActionParamAttribute(BSTR name, BSTR value) override;
  HRESULT get_UserUID(BSTR* value) override;
  HRESULT put_UserUID(BSTR value) override;
  HRESULT get_UserType(QVUserTypes* value) override;

 private:
  ~CQVExecCallActionObject() override = default;
};

// Reading is open to type library clients and writing is not: the setters come from the class.
// User type and control type have getters but no setters.
class CQVExecCallControlInfoObject final
    : public CapMessageObject<CQVExecCallControlInfoObject, CQVExecCallControlInfo, CCallControlInfo> {
 public:
  HRESULT get_UserType(QVUserTypes* value) override;
  HRESULT get_CallID(BSTR* value) override;
  HRESULT get_ExtTrackingID(BSTR* value) override;
  HRESULT get_Control(LONG* value) override;
  HRESULT get_ControlType(QVControlType* value) override;
  HRESULT put_Control(LONG value) override;
  HRESULT put_ExtTrackingID(BSTR value) override;
  HRESULT put_CallID(BSTR value) override;
  HRESULT get_UserUID(BSTR* value) override;
  HRESULT put_UserUID(BSTR value) override;

 private:
  ~CQVExecCallControlInfoObject() override = default;
};

// Write-only apart from the shared message methods, so what was set is seen through ToXML. The
// message type is spelled CSeverStatusRequest, and this argument must match that spelling.
class CQVExecServerStatusRequestObject final
    : public CapMessageObject<CQVExecServerStatusRequestObject, CQVExecServerStatusRequest, CSeverStatusRequest> {
 public:
  HRESULT put_UserUID(BSTR value) override;
  HRESULT put_UserType(QVUserTypes value) override;

 private:
  ~CQVExecServerStatusRequestObject() override = default;
};

// Not a message: it derives from ComObject directly and has no protocol, command or XML of its
// own.
class CCallInIdCollectionObject final
    : public platform::com::ComObject<CCallInIdCollectionObject, CCallInIdCollection> {
 public:
  // Counts from 0, unlike many automation collections, which count from 1: with three ids, 0, 1
  // and 2 are valid and 3 gives E_INVALIDARG.
  HRESULT get_Item(LONG index, BSTR* value) override;
  HRESULT get_Count(LONG* count) override;
  HRESULT Remove(LONG index) override;
  HRESULT Add(BSTR text) override;

 private:
  ~CCallInIdCollectionObject() override = default;

  // Narrow text, converted at the interface from and to BSTR. Order is the order of Add, and equal
  // ids may occur more than once.
  std::vector<std::string> ids_;
};

// The factory: a received document's text to the message object of its
// command, and any message object to its document.
class CQVExecXMLHelperObject final : public platform::com::ComObject<CQVExecXMLHelperObject, IQVExecXMLHelper> {
 public:
  // Accepts the common interface, so callers need not know which message they hold.
  HRESULT ToXML(IQVExecMessage* message, BSTR* xml) override;
  // Returns the common interface as well; a caller reads get_CommandType to learn which message
  // came and then asks for that message's own interface.
  HRESULT FromXML(BSTR xml, IQVExecMessage** message) override;

 private:
  ~CQVExecXMLHelperObject() override = default;
};

}  // namespace capmessages
