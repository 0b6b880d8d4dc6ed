// CapMessages: the execution-server ("CAP") message library. Its type
// library's enumerations, interfaces, class ids and ProgIDs, shared with the
// libraries that create and read the messages (WireLink, EventHub, CallPane,
// OssMessages for the shared enumerations).
#pragma once

#include "com/types.h"
#include "com/unknown.h"

// The same id registers and unregisters the type library, so both steps must keep using this
// constant.
inline constexpr GUID LIBID_CAPMESSAGESLib = MakeGuid("{5765EB9A-8AD5-4286-8935-9CC248C035A9}");

// ---------------------------------------------------------------------------
// Enumerations (32-bit, values as stored)

enum QVProtocol : LONG { proto_unknown = 0, proto_cap = 1, proto_oss = 2 };

// CapMessageObject casts a message's own number to this type, so renumbering here without changing
// the message classes would make get_CommandType report the wrong command.
enum QVExecCommandType : LONG {
  cmd_exec_unknown = 0,
  // A second name for 0, so a switch cannot have a case for both names, and a value of 0 does not
  // tell which was meant.
  cmd_exec_none = 0,
  cmd_exec_registerAuthentication = 1,
  cmd_exec_responseAuthentication = 2,
  cmd_exec_registerRequest = 3,
  cmd_exec_registerResponse = 4,
  cmd_exec_acknowledgement = 5,
  cmd_exec_unRegister = 6,
  cmd_exec_sessionUpdate = 7,
  cmd_exec_profileUpdate = 8,
  cmd_exec_callUpdate = 9,
  cmd_exec_callAction = 10,
  cmd_exec_callControlInfo = 11,
  cmd_exec_serverStatusRequest = 12,
};

// Unknown is the last value, not 0: a variable cleared to zero reads as ut_callclient_cap, so code
// that means unknown has to set ut_unknown itself.
enum QVUserTypes : LONG { ut_callclient_cap = 0, ut_attendant_console_cap = 1, ut_oss = 2, ut_unknown = 3 };

// Here too zero is a real state, conf_active; a cleared variable does not mean that there is no
// conference.
enum QVConfState : LONG { conf_active = 0, conf_released = 1, conf_held = 2, conf_unknown = 3 };

// Three states, so it is no boolean: off is 2, and a plain test for nonzero is true for both on
// and off. Compare with on instead. The enum is unscoped, so the short names on, off and
// unassigned enter the global namespace of any source file that includes this header.
enum QVSwitch : LONG { unassigned = 0, on = 1, off = 2 };

// Two values name an originator, 0 and 1, so a test for the originating side has to consider both.
enum QVPersonality : LONG { pers_qvoriginator = 0, pers_originator = 1, pers_terminator = 2, pers_unknown = 3 };

// The numbers name states and are not a scale to compare by size: cs_held (3) and cs_remote_held
// (4) are separate values, and a test for one does not cover the other.
enum QVCallState : LONG {
  cs_idle = 0,
  cs_alerting = 1,
  cs_active = 2,
  cs_held = 3,
  cs_remote_held = 4,
  cs_released = 5,
  cs_detached = 6,
  cs_unknown = 7,
};

// Zero is the normal release. A nonzero test takes in the failures but also rc_flash (1) and
// rc_unknown (14), so it does not by itself mean that a call failed.
enum QVReleaseCause : LONG {
  rc_normal = 0,
  rc_flash = 1,
  rc_abnormal = 2,
  rc_busy = 3,
  rc_forbidden = 4,
  rc_route_failure = 5,
  rc_global_failure = 6,
  rc_request_failure = 7,
  rc_server_failure = 8,
  rc_translation_failure = 9,
  rc_temporarily_unavailable = 10,
  rc_user_not_found = 11,
  rc_request_timeout = 12,
  rc_dial_tone_timeout = 13,
  rc_unknown = 14,
};

// The main line is 0 and the two alternates are 1 and 2, so within those three the value equals
// the alternate's number.
enum QVLocalAltType : LONG { alt_main = 0, alt_alt1 = 1, alt_alt2 = 2, alt_unknown = 3 };

// Unlike most enumerations here, zero stands for no usable action, so a cleared variable does not
// dial. The spelling at_unsuported is the name that callers must use.
enum QVCallActionType : LONG {
  at_unsuported = 0,
  at_dial = 1,
  at_redial = 2,
  at_hold = 3,
  at_release = 4,
  at_answer = 5,
  at_xfer = 6,
  at_xferconsult = 7,
  at_xfervm = 8,
  at_confstart = 9,
  at_confhold = 10,
  at_confanswer = 11,
  at_confrelease = 12,
};

// A cleared variable reads as ct_answer; the unknown value is 2 and has to be set on purpose.
enum QVControlType : LONG { ct_answer = 0, ct_hold = 1, ct_unknown = 2 };

// ---------------------------------------------------------------------------
// Interfaces (dual; only their vtable part exists). Members stand in the
// order of their dispids.

struct ICallInIdCollection : IDispatch {
  // CCallInIdCollection declares a kIid of its own that hides this one. Asking for this id gives
  // the two reading methods, and asking for the class's id gives Remove and Add as well.
  static constexpr IID kIid = MakeGuid("{2DEA1DC3-863A-43AC-BB15-BF5C1FE5CBF0}");
  using Base = IDispatch;
  // Indexes run from 0 to get_Count minus one; the implementation answers others with
  // E_INVALIDARG.
  virtual HRESULT get_Item(LONG index, BSTR* value) = 0;  // 1
  virtual HRESULT get_Count(LONG* count) = 0;             // 2

 protected:
  // Protected, so delete through an interface pointer does not compile; a holder gives up its
  // reference with Release. The other interfaces here do the same.
  ~ICallInIdCollection() = default;
};

// The common root of the message interfaces. Its four methods come first in their vtables, so
// adding, removing or moving one would shift the slots of every interface derived from it and
// break callers already built.
struct IQVExecMessage : IDispatch {
  static constexpr IID kIid = MakeGuid("{198CFCCD-178F-4D70-BFB7-ACCA87576930}");
  using Base = IDispatch;
  virtual HRESULT get_Protocol(QVProtocol* value) = 0;            // 1
  // The way to find out which message stands behind a common pointer before asking for its
  // specific interface.
  virtual HRESULT get_CommandType(QVExecCommandType* value) = 0;  // 2
  // Gives this message's own document; IQVExecXMLHelper has a method of the same name that takes
  // the message as an argument.
  virtual HRESULT ToXML(BSTR* xml) = 0;                           // 3
  virtual HRESULT get_Version(BSTR* value) = 0;                   // 4

 protected:
  ~IQVExecMessage() = default;
};

// Declares no method of its own; the properties are in CQVExecRegisterAuthentication. The three
// interfaces derived from it number their dispids from 8, leaving 5 to 7 unassigned here. A
// virtual method added here would move the slots of those three as well.
struct IQVExecRegisterAuthentication : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{E468C27B-18B1-437B-996C-00F82052BFFB}");
  using Base = IQVExecMessage;

 protected:
  ~IQVExecRegisterAuthentication() = default;
};

// Adds nothing to IQVExecMessage but its own interface id, by which a caller can ask whether an
// object is this kind of message. Its properties are reached through CQVExecRegisterRequest.
struct IQVExecRegisterRequest : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{F7B7F4BA-61C1-4CCF-ACED-4C5481A07C65}");
  using Base = IQVExecMessage;

 protected:
  ~IQVExecRegisterRequest() = default;
};

// Also an interface id without methods; the user UID and user type are set through
// CQVExecServerStatusRequest.
struct IQVExecServerStatusRequest : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{78392B18-56FB-4F20-979F-FDD9344054CC}");
  using Base = IQVExecMessage;

 protected:
  ~IQVExecServerStatusRequest() = default;
};

// Derives from the request's interface, so a pointer to this one converts to
// IQVExecRegisterAuthentication. The static type of such a pointer therefore does not tell request
// from response, but get_CommandType does: 1 against 2.
struct IQVExecResponseAuthentication : IQVExecRegisterAuthentication {
  static constexpr IID kIid = MakeGuid("{012694C8-49BE-41E1-B251-49292B446F95}");
  using Base = IQVExecRegisterAuthentication;
  virtual HRESULT get_Nonce(BSTR* value) = 0;         // 8
  virtual HRESULT get_Algorithm(BSTR* value) = 0;     // 9
  // The register response declares a getter of the same name and dispid in its own interface; the
  // two are unrelated, as neither interface derives from the other.
  virtual HRESULT get_FailureCause(BSTR* value) = 0;  // 10

 protected:
  ~IQVExecResponseAuthentication() = default;
};

// Shares its parent with the authentication response, so its methods also start at dispid 8, in
// the same slots. Calling through the wrong one of the two would therefore reach a different
// method, such as get_Nonce for get_NumMonitoredUsers.
struct IQVExecRegisterResponse : IQVExecRegisterAuthentication {
  static constexpr IID kIid = MakeGuid("{BE0024D6-12C5-432A-B52D-EF9C7B7C7559}");
  using Base = IQVExecRegisterAuthentication;
  virtual HRESULT get_NumMonitoredUsers(LONG* value) = 0;   // 8
  virtual HRESULT get_CallDetailsEnabled(LONG* value) = 0;  // 9
  virtual HRESULT get_FailureCause(BSTR* value) = 0;        // 10

 protected:
  ~IQVExecRegisterResponse() = default;
};

// Setters alone. The matching getters come later, in CQVExecAcknowledgement, whose slots follow
// these; that keeps the type library's part of the vtable unchanged.
struct IQVExecAcknowledgement : IQVExecRegisterAuthentication {
  static constexpr IID kIid = MakeGuid("{6BBE001A-09C5-49D2-9EB0-FA4D850EE76D}");
  using Base = IQVExecRegisterAuthentication;
  virtual HRESULT put_Message(BSTR value) = 0;       // 8
  virtual HRESULT put_MessageName(BSTR value) = 0;   // 9
  // A LONG, not a QVSwitch, so the on and off values of that enumeration are not meant for it.
  virtual HRESULT put_Failure(LONG value) = 0;       // 10
  virtual HRESULT put_FailureCause(BSTR value) = 0;  // 11

 protected:
  ~IQVExecAcknowledgement() = default;
};

// A getter and its setter share one dispid but take two vtable slots: dispids 5 to 7 here are six
// methods. Count the declarations, not the numbers, when working out a slot.
struct IQVExecUnRegister : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{F3250A8F-47B1-450D-A2F8-6AFCFB9EF27A}");
  using Base = IQVExecMessage;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;  // 5
  virtual HRESULT put_UserType(QVUserTypes value) = 0;
  virtual HRESULT get_ApplicationID(BSTR* value) = 0;  // 6
  virtual HRESULT put_ApplicationID(BSTR value) = 0;
  virtual HRESULT get_UserLogoutReason(BSTR* value) = 0;  // 7
  virtual HRESULT put_UserLogoutReason(BSTR value) = 0;

 protected:
  ~IQVExecUnRegister() = default;
};

// Nine getters with dispids 5 to 13, one each. The session's user UID and BPhone are not among
// them and need CQVExecSessionUpdate.
struct IQVExecSessionUpdate : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{D15CC87E-5FBE-4680-BE0E-4653283E44DC}");
  using Base = IQVExecMessage;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;                     // 5
  virtual HRESULT get_NumCalls(LONG* value) = 0;                            // 6
  virtual HRESULT get_MaxCalls(LONG* value) = 0;                            // 7
  virtual HRESULT get_OffHook(LONG* value) = 0;                             // 8
  virtual HRESULT get_EPControl(LONG* value) = 0;                           // 9
  virtual HRESULT get_Conference(LONG* value) = 0;                          // 10
  // Conference and its state are separate properties. Since conf_active is 0, the state alone
  // cannot show that a conference exists.
  virtual HRESULT get_ConferenceState(QVConfState* value) = 0;              // 11
  // The collection comes as its reading interface; adding or removing ids takes
  // CCallInIdCollection, reached with CapClassOf.
  virtual HRESULT get_CallInIDCollection(ICallInIdCollection** value) = 0;  // 12
  virtual HRESULT get_MonitoredUserUID(BSTR* value) = 0;                    // 13

 protected:
  ~IQVExecSessionUpdate() = default;
};

// The longest interface, with 26 getters. Because slots follow declaration order, a new property
// can go just after get_Title without moving the existing ones, and even then the first slot of
// CQVExecProfileUpdate, get_UserUID, moves.
struct IQVExecProfileUpdate : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{DCDDCF49-446E-45E5-BE96-664967AD0022}");
  using Base = IQVExecMessage;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;                    // 5
  virtual HRESULT get_InitialUpdate(LONG* value) = 0;                      // 6
  virtual HRESULT get_FirstName(BSTR* value) = 0;                          // 7
  virtual HRESULT get_LastName(BSTR* value) = 0;                           // 8
  virtual HRESULT get_Phone(BSTR* value) = 0;                              // 9
  virtual HRESULT get_Extension(BSTR* value) = 0;                          // 10
  virtual HRESULT get_Email(BSTR* value) = 0;                              // 11
  virtual HRESULT get_GroupName(BSTR* value) = 0;                          // 12
  virtual HRESULT get_ServiceProviderName(BSTR* value) = 0;                // 13
  virtual HRESULT get_SupportEmail(BSTR* value) = 0;                       // 14
  // This and the other QVSwitch getters give three states, so unassigned can be told apart from
  // off.
  virtual HRESULT get_CFA(QVSwitch* value) = 0;                            // 15
  virtual HRESULT get_CPE(BSTR* value) = 0;                                // 16
  virtual HRESULT get_DND(QVSwitch* value) = 0;                            // 17
  virtual HRESULT get_LNRD(QVSwitch* value) = 0;                           // 18
  virtual HRESULT get_OI(QVSwitch* value) = 0;                             // 19
  virtual HRESULT get_RO(QVSwitch* value) = 0;                             // 20
  virtual HRESULT get_LI(QVSwitch* value) = 0;                             // 21
  virtual HRESULT get_VoiceMessaging(QVSwitch* value) = 0;                 // 22
  virtual HRESULT get_VoiceMessagingGroup(QVSwitch* value) = 0;            // 23
  virtual HRESULT get_ThirdPartyVoiceMessaging(QVSwitch* value) = 0;       // 24
  virtual HRESULT get_ThirdPartyVoiceMessagingGroup(QVSwitch* value) = 0;  // 25
  // The monitored user has its own UID, distinct from the UserUID that CQVExecProfileUpdate adds.
  virtual HRESULT get_MonitoredUserUID(BSTR* value) = 0;                   // 26
  virtual HRESULT get_Mobile(BSTR* value) = 0;                             // 27
  virtual HRESULT get_Pager(BSTR* value) = 0;                              // 28
  virtual HRESULT get_Department(BSTR* value) = 0;                         // 29
  virtual HRESULT get_Title(BSTR* value) = 0;                              // 30

 protected:
  ~IQVExecProfileUpdate() = default;
};

// Thirteen getters with dispids 5 to 17. There is no setter here or in CQVExecCallUpdate, so the
// message is filled through the object that implements it.
struct IQVExecCallUpdate : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{77607C83-0BCB-4686-83EF-56BDB3FC3AD2}");
  using Base = IQVExecMessage;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;         // 5
  virtual HRESULT get_CallID(BSTR* value) = 0;                  // 6
  virtual HRESULT get_ExtTrackingID(BSTR* value) = 0;           // 7
  virtual HRESULT get_Appearance(LONG* value) = 0;              // 8
  virtual HRESULT get_Personality(QVPersonality* value) = 0;    // 9
  virtual HRESULT get_State(QVCallState* value) = 0;            // 10
  // Zero is rc_normal, so the value should be read together with get_State and not taken by itself
  // as a sign that the call has ended.
  virtual HRESULT get_ReleaseCause(QVReleaseCause* value) = 0;  // 11
  virtual HRESULT get_RemoteCountryCode(BSTR* value) = 0;       // 12
  virtual HRESULT get_RemoteNumber(BSTR* value) = 0;            // 13
  virtual HRESULT get_RemoteName(BSTR* value) = 0;              // 14
  virtual HRESULT get_LocalAtlType(QVLocalAltType* value) = 0;  // 15
  virtual HRESULT get_MonitoredUserUID(BSTR* value) = 0;        // 16
  virtual HRESULT get_Department(BSTR* value) = 0;              // 17

 protected:
  ~IQVExecCallUpdate() = default;
};

// Clients of the type library can describe an action but not read it back. The user UID is outside
// this interface, so a sender sets it through CQVExecCallAction.
struct IQVExecCallAction : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{874F210B-6052-4B0D-AE44-9422EE093410}");
  using Base = IQVExecMessage;
  virtual HRESULT put_UserType(QVUserTypes value) = 0;                  // 5
  virtual HRESULT put_ActionType(QVCallActionType value) = 0;           // 6
  // The sole method here with two inputs: the attribute's name and its value, both as text, so
  // numeric parameters have to be passed in text form.
  virtual HRESULT put_ActionParamAttribute(BSTR name, BSTR value) = 0;  // 7

 protected:
  ~IQVExecCallAction() = default;
};

// Five getters with dispids 5 to 9. The setters for the control, tracking id and call id follow in
// CQVExecCallControlInfo.
struct IQVExecCallControlInfo : IQVExecMessage {
  static constexpr IID kIid = MakeGuid("{FD373EBF-EF8B-4AFF-B352-2852BE3E2E0A}");
  using Base = IQVExecMessage;
  virtual HRESULT get_UserType(QVUserTypes* value) = 0;       // 5
  virtual HRESULT get_CallID(BSTR* value) = 0;                // 6
  virtual HRESULT get_ExtTrackingID(BSTR* value) = 0;         // 7
  virtual HRESULT get_Control(LONG* value) = 0;               // 8
  // An enumeration beside the plain LONG of get_Control. CQVExecCallControlInfo can set the latter
  // but declares no setter for the type.
  virtual HRESULT get_ControlType(QVControlType* value) = 0;  // 9

 protected:
  ~IQVExecCallControlInfo() = default;
};

// Derives from IDispatch and not from IQVExecMessage, so the helper cannot itself be passed where
// a message is wanted.
struct IQVExecXMLHelper : IDispatch {
  static constexpr IID kIid = MakeGuid("{A29A4D14-A880-456B-B2B0-2537BCA994DB}");
  using Base = IDispatch;
  virtual HRESULT ToXML(IQVExecMessage* message, BSTR* xml) = 0;    // 1
  // The two directions form a pair: what this returns can go straight into ToXML, since both use
  // IQVExecMessage.
  virtual HRESULT FromXML(BSTR xml, IQVExecMessage** message) = 0;  // 2

 protected:
  ~IQVExecXMLHelper() = default;
};

// The IID_ names follow the usual COM spelling and copy each interface's kIid, so an id is written
// once and the two forms cannot drift apart.
inline constexpr IID IID_ICallInIdCollection = ICallInIdCollection::kIid;
inline constexpr IID IID_IQVExecMessage = IQVExecMessage::kIid;
inline constexpr IID IID_IQVExecRegisterAuthentication = IQVExecRegisterAuthentication::kIid;
inline constexpr IID IID_IQVExecResponseAuthentication = IQVExecResponseAuthentication::kIid;
inline constexpr IID IID_IQVExecRegisterRequest = IQVExecRegisterRequest::kIid;
inline constexpr IID IID_IQVExecRegisterResponse = IQVExecRegisterResponse::kIid;
inline constexpr IID IID_IQVExecAcknowledgement = IQVExecAcknowledgement::kIid;
inline constexpr IID IID_IQVExecUnRegister = IQVExecUnRegister::kIid;
inline constexpr IID IID_IQVExecSessionUpdate = IQVExecSessionUpdate::kIid;
inline constexpr IID IID_IQVExecProfileUpdate = IQVExecProfileUpdate::kIid;
inline constexpr IID IID_IQVExecCallUpdate = IQVExecCallUpdate::kIid;
inline constexpr IID IID_IQVExecCallAction = IQVExecCallAction::kIid;
inline constexpr IID IID_IQVExecCallControlInfo = IQVExecCallControlInfo::kIid;
inline constexpr IID IID_IQVExecServerStatusRequest = IQVExecServerStatusRequest::kIid;
inline constexpr IID IID_IQVExecXMLHelper = IQVExecXMLHelper::kIid;

// ---------------------------------------------------------------------------
// Classes: class ids and version-independent ProgIDs (the registered
// versioned ProgID adds ".1").

inline constexpr CLSID CLSID_QVExecMessage = MakeGuid("{573619AB-0208-4FF0-A6A5-9975E7CE560A}");
// A message has three separate ids: the class id here for creating it, the interface's kIid for
// the type library methods, and the private kIid of its class in cap_classes.h for the further
// ones. They are not interchangeable.
inline constexpr CLSID CLSID_QVExecRegisterAuthentication = MakeGuid("{5875A5F8-712A-4AD3-B187-A731B135A359}");
inline constexpr CLSID CLSID_QVExecResponseAuthentication = MakeGuid("{3002EAB6-D85D-4903-B4DC-CFB83577170F}");
inline constexpr CLSID CLSID_QVExecRegisterRequest = MakeGuid("{235BCB74-4BA9-4185-AEB4-C0717D759F8B}");
inline constexpr CLSID CLSID_QVExecRegisterResponse = MakeGuid("{22D35397-C193-4144-911D-84B626DCD318}");
inline constexpr CLSID CLSID_QVExecAcknowledgement = MakeGuid("{D24740B2-7270-4280-A9E6-81904A40D9C8}");
inline constexpr CLSID CLSID_QVExecUnRegister = MakeGuid("{4A980B98-E3DD-456E-918E-C93697190697}");
inline constexpr CLSID CLSID_QVExecSessionUpdate = MakeGuid("{F73E5C3F-B2D8-42D8-B049-FAF67330336B}");
inline constexpr CLSID CLSID_QVExecProfileUpdate = MakeGuid("{3BD2D841-6911-46A0-A57B-FD11F2393F27}");
inline constexpr CLSID CLSID_QVExecCallUpdate = MakeGuid("{97855D31-3E4C-47EF-ABEE-12A14A536564}");
inline constexpr CLSID CLSID_QVExecCallAction = MakeGuid("{CA95094B-8220-45EF-97A1-9052C719FD8B}");
inline constexpr CLSID CLSID_QVExecCallControlInfo = MakeGuid("{7A81A2C3-5564-411F-A57B-BCC955398304}");
inline constexpr CLSID CLSID_QVExecServerStatusRequest = MakeGuid("{D77E8BF2-6C22-4992-9E6A-C4A37A217F51}");
// Spelled with ID, while the interface, the class and the ProgID constant use Id.
inline constexpr CLSID CLSID_CallInIDCollection = MakeGuid("{DBC50037-5A80-45D5-BF30-C7BA967EFFF3}");
inline constexpr CLSID CLSID_QVExecXMLHelper = MakeGuid("{974CA19B-1E5B-4614-B4D7-5C0445803876}");

// These texts must equal the ones that CAP_CLASS in cap_module.cpp builds from its own literals.
// Nothing checks that at compile time, so a class renamed in one place must be renamed in the
// other, or creation by ProgID fails.
inline constexpr wchar_t kProgIdQVExecMessage[] = L"CapMessages.QVExecMessage";
inline constexpr wchar_t kProgIdQVExecRegisterAuthentication[] = L"CapMessages.QVExecRegisterAuthentication";
inline constexpr wchar_t kProgIdQVExecResponseAuthentication[] = L"CapMessages.QVExecResponseAuthentication";
inline constexpr wchar_t kProgIdQVExecRegisterRequest[] = L"CapMessages.QVExecRegisterRequest";
inline constexpr wchar_t kProgIdQVExecRegisterResponse[] = L"CapMessages.QVExecRegisterResponse";
inline constexpr wchar_t kProgIdQVExecAcknowledgement[] = L"CapMessages.QVExecAcknowledgement";
inline constexpr wchar_t kProgIdQVExecUnRegister[] = L"CapMessages.QVExecUnRegister";
inline constexpr wchar_t kProgIdQVExecSessionUpdate[] = L"CapMessages.QVExecSessionUpdate";
inline constexpr wchar_t kProgIdQVExecProfileUpdate[] = L"CapMessages.QVExecProfileUpdate";
inline constexpr wchar_t kProgIdQVExecCallUpdate[] = L"CapMessages.QVExecCallUpdate";
inline constexpr wchar_t kProgIdQVExecCallAction[] = L"CapMessages.QVExecCallAction";
inline constexpr wchar_t kProgIdQVExecCallControlInfo[] = L"CapMessages.QVExecCallControlInfo";
inline constexpr wchar_t kProgIdQVExecServerStatusRequest[] = L"CapMessages.QVExecServerStatusRequest";
inline constexpr wchar_t kProgIdCallInIdCollection[] = L"CapMessages.CallInIdCollection";
inline constexpr wchar_t kProgIdQVExecXMLHelper[] = L"CapMessages.QVExecXMLHelper";
