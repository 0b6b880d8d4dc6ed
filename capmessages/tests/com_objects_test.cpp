// The COM message objects as WireLink, EventHub and the adapter use them:
// registration, the shared members, every getter and setter with its
// conversions and error results, and the further operations reached through
// the class.
#include <climits>
#include <cwchar>

#include "capmessages/tests/com_test_support.h"
#include "registry/registry.h"

namespace cap_test {
namespace {

using namespace capmessages;

// Drives the COM message objects by two routes. Objects to send are made with Create from a
// ProgID, filled through put calls and turned into text by XmlOf; received ones come out of
// FromXml, which takes a whole document, and are read through getters. Where a member is used on
// the class and not on the interface, CapClassOf leads from the interface pointer to the class,
// and both pointers then act on the same object. Besides values, the tests check the error codes
// for null and out-of-range arguments and that a refused put leaves the earlier value in place.
constexpr wchar_t kCallClient[] = L"CallClient";

// Ties together what identifies a class in the registry: the ProgID without its version, the class
// name from which the registered text is built, and the CLSID that both forms of the ProgID must
// lead to.
struct ClassEntry {
  const wchar_t* progid;
  const wchar_t* coclass;
  CLSID clsid;
};

// The registration test walks this table and nothing else, so a class without a row here is not
// checked. The generic message, the collection and the XML helper stand beside the message types
// because each has a registration of its own.
const ClassEntry kClasses[] = {
    {kProgIdQVExecMessage, L"QVExecMessage", CLSID_QVExecMessage},
    {kProgIdQVExecRegisterAuthentication, L"QVExecRegisterAuthentication", CLSID_QVExecRegisterAuthentication},
    {kProgIdQVExecResponseAuthentication, L"QVExecResponseAuthentication", CLSID_QVExecResponseAuthentication},
    {kProgIdQVExecRegisterRequest, L"QVExecRegisterRequest", CLSID_QVExecRegisterRequest},
    {kProgIdQVExecRegisterResponse, L"QVExecRegisterResponse", CLSID_QVExecRegisterResponse},
    {kProgIdQVExecAcknowledgement, L"QVExecAcknowledgement", CLSID_QVExecAcknowledgement},
    {kProgIdQVExecUnRegister, L"QVExecUnRegister", CLSID_QVExecUnRegister},
    {kProgIdQVExecSessionUpdate, L"QVExecSessionUpdate", CLSID_QVExecSessionUpdate},
    {kProgIdQVExecProfileUpdate, L"QVExecProfileUpdate", CLSID_QVExecProfileUpdate},
    {kProgIdQVExecCallUpdate, L"QVExecCallUpdate", CLSID_QVExecCallUpdate},
    {kProgIdQVExecCallAction, L"QVExecCallAction", CLSID_QVExecCallAction},
    {kProgIdQVExecCallControlInfo, L"QVExecCallControlInfo", CLSID_QVExecCallControlInfo},
    {kProgIdQVExecServerStatusRequest, L"QVExecServerStatusRequest", CLSID_QVExecServerStatusRequest},
    {kProgIdCallInIdCollection, L"CallInIdCollection", CLSID_CallInIDCollection},
    {kProgIdQVExecXMLHelper, L"QVExecXMLHelper", CLSID_QVExecXMLHelper},
};

// Cuts each wide character down to one char, which is right for ASCII alone. It serves trace
// labels and failure texts here, not comparisons.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Follows the path COM takes: a ProgID leads to a CLSID, and the CLSID key holds the class text
// and the threading model. The versioned ProgID is the plain one with .1 added, and CurVer under
// the plain one must name it.
TEST(CapRegistration, EveryClassIsRegisteredFreeThreadedByBothProgIds) {
  for (const ClassEntry& entry : kClasses) {
    SCOPED_TRACE(Narrow(entry.progid));
    for (const std::wstring& progid : {std::wstring(entry.progid), std::wstring(entry.progid) + L".1"}) {
      CLSID clsid{};
      ASSERT_EQ(CLSIDFromProgID(progid.c_str(), &clsid), S_OK);
      EXPECT_EQ(clsid, entry.clsid);
    }
    const std::wstring key = L"CLSID\\" + GuidToString(entry.clsid);
    std::wstring text;
    // The empty value name asks for the default value of the key, which is where COM keeps the
    // readable class name.
    ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key, L"", &text));
    EXPECT_EQ(text, std::wstring(entry.coclass) + L" Class");
    // Free puts the objects into the multithreaded apartment, so calls may arrive on several
    // threads at once, and a client in a single-threaded apartment gets a proxy. Another value
    // here would change which threads may use a direct pointer.
    ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", &text));
    EXPECT_EQ(text, L"Free");
    ASSERT_TRUE(
        platform::registry::ReadString(HKEY_CLASSES_ROOT, std::wstring(entry.progid) + L"\\CurVer", L"", &text));
    EXPECT_EQ(text, std::wstring(entry.progid) + L".1");
  }
  std::wstring help;
  // The default value under a type library's version key is its help text.
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT,
                                             L"TypeLib\\" + GuidToString(LIBID_CAPMESSAGESLib) + L"\\1.0", L"", &help));
  EXPECT_EQ(help, L"Quaventa Execution Data Library Version 1.0");
}

// --- The members every message class shares

struct MessageEntry {
  const wchar_t* progid;
  QVExecCommandType command;
  bool writes;             // a document the client sends
  bool has_version;        // the two server-sent login answers do not support Version
  bool is_authentication;  // answers IQVExecRegisterAuthentication too
};

// The flags do not follow from one another. responseAuthentication and registerResponse are
// answers from the server but still write a document, and they are the two rows without a version.
// registerRequest carries login data, yet does not answer IQVExecRegisterAuthentication, whereas
// acknowledgement does. The generic message has no row because its members behave differently; it
// has a test of its own below.
const MessageEntry kMessages[] = {
    {kProgIdQVExecRegisterAuthentication, cmd_exec_registerAuthentication, true, true, true},
    {kProgIdQVExecResponseAuthentication, cmd_exec_responseAuthentication, true, false, true},
    {kProgIdQVExecRegisterRequest, cmd_exec_registerRequest, true, true, false},
    {kProgIdQVExecRegisterResponse, cmd_exec_registerResponse, true, false, true},
    {kProgIdQVExecAcknowledgement, cmd_exec_acknowledgement, true, true, true},
    {kProgIdQVExecUnRegister, cmd_exec_unRegister, true, true, false},
    {kProgIdQVExecSessionUpdate, cmd_exec_sessionUpdate, false, true, false},
    {kProgIdQVExecProfileUpdate, cmd_exec_profileUpdate, false, true, false},
    {kProgIdQVExecCallUpdate, cmd_exec_callUpdate, false, true, false},
    {kProgIdQVExecCallAction, cmd_exec_callAction, true, true, false},
    {kProgIdQVExecCallControlInfo, cmd_exec_callControlInfo, false, true, false},
    {kProgIdQVExecServerStatusRequest, cmd_exec_serverStatusRequest, true, true, false},
};

// Each object is read straight after its creation, so protocol, command type and version are
// values the class brings itself and do not depend on a parsed document.
TEST(CapMessageObjects, SharedMembersOfEveryClass) {
  for (const MessageEntry& entry : kMessages) {
    SCOPED_TRACE(Narrow(entry.progid));
    ComPtr<IQVExecMessage> message = Create<IQVExecMessage>(entry.progid);
    ASSERT_TRUE(message);
    EXPECT_EQ(ValueOf<QVProtocol>(message.Get(), &IQVExecMessage::get_Protocol), proto_cap);
    EXPECT_EQ(ValueOf<QVExecCommandType>(message.Get(), &IQVExecMessage::get_CommandType), entry.command);
    // Covers both kinds of class in one line: the text must be empty exactly when the row says
    // that the class does not write.
    EXPECT_EQ(XmlOf(message.Get()).empty(), !entry.writes);

    BStr version;
    if (entry.has_version) {
      EXPECT_EQ(message->get_Version(&version), S_OK);
      EXPECT_EQ(version.Text(), L"13.0");
      EXPECT_EQ(message->get_Version(nullptr), E_POINTER);
    } else {
      // An unsupported property must leave the out parameter null, because a caller that cleans up
      // after the failed call would otherwise free or read something it was never given.
      EXPECT_EQ(message->get_Version(&version), E_NOTIMPL);
      EXPECT_TRUE(version.IsNull());
    }
    EXPECT_EQ(message->get_Protocol(nullptr), E_POINTER);
    EXPECT_EQ(message->get_CommandType(nullptr), E_POINTER);
    // The pointer is checked in the classes that write nothing too, so a null argument is an error
    // whatever the class.
    EXPECT_EQ(message->ToXML(nullptr), E_POINTER);

    EXPECT_EQ(ComPtr<IDispatch>(message) != nullptr, true);
    // Building a ComPtr of another interface type asks the object for that interface and leaves
    // the pointer null when there is none. Comparing with nullptr turns the answer into a bool
    // that can be matched with the table.
    EXPECT_EQ(ComPtr<IQVExecRegisterAuthentication>(message) != nullptr, entry.is_authentication);
    // No message class is a collection, so this would catch an object that says yes to whatever
    // interface it is asked for.
    EXPECT_FALSE(ComPtr<ICallInIdCollection>(message));
  }
}

TEST(CapMessageObjects, TheGenericMessageAnswersEverythingAndWritesNothing) {
  ComPtr<IQVExecMessage> message = Create<IQVExecMessage>(kProgIdQVExecMessage);
  ASSERT_TRUE(message);
  // The generic message reports S_OK without writing to the out parameters. The two start values
  // prove it, since both are still there after the calls; code that may meet a generic message has
  // to set its variables first.
  QVProtocol protocol = proto_oss;
  QVExecCommandType command = cmd_exec_callAction;
  BStr xml;
  BStr version;
  EXPECT_EQ(message->get_Protocol(&protocol), S_OK);
  EXPECT_EQ(message->get_CommandType(&command), S_OK);
  EXPECT_EQ(message->ToXML(&xml), S_OK);
  EXPECT_EQ(message->get_Version(&version), S_OK);
  EXPECT_EQ(protocol, proto_oss);
  EXPECT_EQ(command, cmd_exec_callAction);
  EXPECT_TRUE(xml.IsNull());
  EXPECT_TRUE(version.IsNull());

  ComPtr<ISupportErrorInfo> errors(message);
  ASSERT_TRUE(errors);
  // Rich error information is declared for the object's own interface. The no is S_FALSE, which is
  // a success code, so the result has to be compared with S_OK and not tested with SUCCEEDED.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IQVExecMessage), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IQVExecCallUpdate), S_FALSE);
}

// CapClassOf looks at the real class behind the pointer and gives null for another class as well
// as for a null pointer. That is why the tests below can pass it the result of Create and check
// both steps with one ASSERT_TRUE.
TEST(CapMessageObjects, ClassesAreReachedOnlyBehindTheirOwnInterfaces) {
  ComPtr<IQVExecMessage> update = Create<IQVExecMessage>(kProgIdQVExecCallUpdate);
  EXPECT_TRUE(CapClassOf<CQVExecCallUpdate>(update.Get()));
  EXPECT_FALSE(CapClassOf<CQVExecSessionUpdate>(update.Get()));
  EXPECT_FALSE(CapClassOf<CQVExecCallUpdate>(nullptr));
}

// --- Login messages: WireLink fills the client's through the further operations.

TEST(CapLoginObjects, RegisterAuthenticationFilledByWireLink) {
  ComPtr<IQVExecRegisterAuthentication> object =
      Create<IQVExecRegisterAuthentication>(kProgIdQVExecRegisterAuthentication);
  // The puts are made on the class, while the XML is taken from the interface pointer. Both lead
  // to one object, so what goes in through message must show up in the document of object.
  ComPtr<CQVExecRegisterAuthentication> message = CapClassOf<CQVExecRegisterAuthentication>(object.Get());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->put_ApplicationID(BStr(L"HelmdeckClient").Get()), S_OK);
  EXPECT_EQ(message->put_UserID(BStr(L"agent7").Get()), S_OK);
  EXPECT_EQ(message->put_UserType(ut_callclient_cap), S_OK);
  // The user type is put as an enumeration value and written as a word: ut_callclient_cap becomes
  // CallClient.
  EXPECT_EQ(XmlOf(object.Get()), Sent(L"registerAuthentication",
                                      L"<user userType=\"CallClient\"><id>agent7</id>"
                                      L"<applicationId>HelmdeckClient</applicationId></user>"));
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterAuthentication::get_UserID), L"agent7");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterAuthentication::get_ApplicationID), L"HelmdeckClient");
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &CQVExecRegisterAuthentication::get_UserType), ut_callclient_cap);

  // A missing text is stored as empty; a type outside the two CAP types is refused.
  EXPECT_EQ(message->put_UserID(nullptr), S_OK);
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterAuthentication::get_UserID), L"");
  EXPECT_EQ(message->put_UserType(ut_oss), E_INVALIDARG);
  EXPECT_EQ(message->put_UserType(static_cast<QVUserTypes>(-1)), E_INVALIDARG);
  // Neither refused type may disturb the stored one, so the value from before the two bad calls is
  // expected.
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &CQVExecRegisterAuthentication::get_UserType), ut_callclient_cap);
  EXPECT_EQ(message->put_UserType(ut_attendant_console_cap), S_OK);
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &CQVExecRegisterAuthentication::get_UserType),
            ut_attendant_console_cap);
  EXPECT_EQ(message->get_UserID(nullptr), E_POINTER);
}

// The same identity fields as in the authentication message, plus the digest, which passes through
// as plain text. Its place in the document is between id and applicationId although it is put
// last.
TEST(CapLoginObjects, RegisterRequestCarriesTheDigest) {
  ComPtr<IQVExecRegisterRequest> object = Create<IQVExecRegisterRequest>(kProgIdQVExecRegisterRequest);
  ComPtr<CQVExecRegisterRequest> message = CapClassOf<CQVExecRegisterRequest>(object.Get());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->put_ApplicationID(BStr(L"HelmdeckClient").Get()), S_OK);
  EXPECT_EQ(message->put_UserID(BStr(L"agent7").Get()), S_OK);
  EXPECT_EQ(message->put_UserType(ut_callclient_cap), S_OK);
  EXPECT_EQ(message->put_SecurePassword(BStr(L"0c89fa0f301cccba").Get()), S_OK);
  EXPECT_EQ(XmlOf(object.Get()), Sent(L"registerRequest",
                                      L"<user userType=\"CallClient\"><id>agent7</id>"
                                      L"<securePassword>0c89fa0f301cccba</securePassword>"
                                      L"<applicationId>HelmdeckClient</applicationId></user>"));
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterRequest::get_SecurePassword), L"0c89fa0f301cccba");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterRequest::get_UserID), L"agent7");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterRequest::get_ApplicationID), L"HelmdeckClient");
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &CQVExecRegisterRequest::get_UserType), ut_callclient_cap);
  // Null counts as empty text here and clears the digest. The acknowledgement in the next test
  // refuses null instead, so the message classes cannot be treated alike in this respect.
  EXPECT_EQ(message->put_SecurePassword(nullptr), S_OK);
  EXPECT_EQ(TextOf(message.Get(), &CQVExecRegisterRequest::get_SecurePassword), L"");
  EXPECT_EQ(message->put_UserType(ut_unknown), E_INVALIDARG);
}

// Two views of one object are filled side by side: the message texts through the interface, the
// user's data through the class. The order of the puts does not show in the document, where the
// attributes of user are in the writer's order.
TEST(CapLoginObjects, AcknowledgementFilledByWireLink) {
  ComPtr<IQVExecAcknowledgement> object = Create<IQVExecAcknowledgement>(kProgIdQVExecAcknowledgement);
  ComPtr<CQVExecAcknowledgement> message = CapClassOf<CQVExecAcknowledgement>(object.Get());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->put_ApplicationID(BStr(L"HelmdeckClient").Get()), S_OK);
  EXPECT_EQ(message->put_UserUID(BStr(L"uid-1").Get()), S_OK);
  EXPECT_EQ(message->put_UserType(ut_callclient_cap), S_OK);
  EXPECT_EQ(message->put_UserID(BStr(L"agent7").Get()), S_OK);
  EXPECT_EQ(object->put_MessageName(BStr(L"registerResponse").Get()), S_OK);
  // Message and FailureCause are stored and can be read back further down, but the document leaves
  // them out; of the message texts it carries the name alone.
  EXPECT_EQ(object->put_Message(BStr(L"m").Get()), S_OK);
  EXPECT_EQ(object->put_FailureCause(BStr(L"c").Get()), S_OK);
  EXPECT_EQ(XmlOf(object.Get()), Sent(L"acknowledgement",
                                      L"<user id=\"agent7\" userType=\"CallClient\" userUid=\"uid-1\">"
                                      L"<message messageName=\"registerResponse\"/>"
                                      L"<applicationId>HelmdeckClient</applicationId></user>"));
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_MessageName), L"registerResponse");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_Message), L"m");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_FailureCause), L"c");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_UserUID), L"uid-1");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_UserID), L"agent7");
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_ApplicationID), L"HelmdeckClient");
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &CQVExecAcknowledgement::get_UserType), ut_callclient_cap);

  // Failure is not supported; the puts refuse a missing text.
  EXPECT_EQ(object->put_Failure(0), E_INVALIDARG);
  EXPECT_EQ(object->put_Failure(1), E_NOTIMPL);
  EXPECT_EQ(object->put_MessageName(nullptr), E_INVALIDARG);
  EXPECT_EQ(object->put_Message(nullptr), E_INVALIDARG);
  EXPECT_EQ(object->put_FailureCause(nullptr), E_INVALIDARG);
  EXPECT_EQ(message->put_UserUID(nullptr), E_INVALIDARG);
  EXPECT_EQ(message->put_UserID(nullptr), E_INVALIDARG);
  EXPECT_EQ(message->put_ApplicationID(nullptr), E_INVALIDARG);
  // The null puts above were refused and must have left the earlier text alone.
  EXPECT_EQ(TextOf(message.Get(), &CQVExecAcknowledgement::get_MessageName), L"registerResponse");
}

TEST(CapLoginObjects, ResponseAuthenticationReadsTheNonce) {
  // The word callclient is in lower case and still has to read as ut_callclient_cap below, so the
  // match ignores case. The document has no failureCause, and the getter for it gives empty text.
  ComPtr<IQVExecResponseAuthentication> message = FromXml<IQVExecResponseAuthentication>(
      Received(L"responseAuthentication",
               L"<user userType=\"callclient\"><id>agent7</id><nonce>1700000000123</nonce>"
               L"<algorithm>MD5</algorithm></user>"));
  ASSERT_TRUE(message);
  EXPECT_EQ(TextOf(message.Get(), &IQVExecResponseAuthentication::get_Nonce), L"1700000000123");
  EXPECT_EQ(TextOf(message.Get(), &IQVExecResponseAuthentication::get_Algorithm), L"MD5");
  EXPECT_EQ(TextOf(message.Get(), &IQVExecResponseAuthentication::get_FailureCause), L"");
  EXPECT_EQ(message->get_Nonce(nullptr), E_POINTER);

  ComPtr<CQVExecResponseAuthentication> cls = CapClassOf<CQVExecResponseAuthentication>(message.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(ValueOf<QVUserTypes>(cls.Get(), &CQVExecResponseAuthentication::get_UserType), ut_callclient_cap);
  BStr text;
  // The document does hold an id, but this class does not hand it out: the getters answer
  // E_NOTIMPL and leave text null. A null pointer is noticed before that, which is why the last
  // two calls give E_POINTER instead.
  EXPECT_EQ(cls->get_UserID(&text), E_NOTIMPL);
  EXPECT_EQ(cls->get_ApplicationID(&text), E_NOTIMPL);
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(cls->get_UserID(nullptr), E_POINTER);
  EXPECT_EQ(cls->get_ApplicationID(nullptr), E_POINTER);
}

// Numbers are read as far as they go: leading white space is skipped, a sign is accepted and
// reading stops at the first character that does not fit, so the second row gives 42 and x1 gives
// 0. Numbers too large for a LONG stop at its limits, so 99999999999 becomes INT_MAX. The flag is
// 1 for the word true in any case; yes, 1 and true with a trailing space all give 0.
TEST(CapLoginObjects, RegisterResponseNumbersFlagsAndTheRegistration) {
  const struct {
    const wchar_t* users;
    LONG number;
    const wchar_t* details;
    LONG flag;
  } cases[] = {
      {L"3", 3, L"true", 1},
      {L" \t42abc", 42, L"TRUE", 1},
      {L"-7", -7, L"True", 1},
      {L"+5", 5, L"yes", 0},
      {L"", 0, L"", 0},
      {L"x1", 0, L"1", 0},
      {L"99999999999", INT_MAX, L"true ", 0},
      {L"-99999999999", INT_MIN, L"false", 0},
  };
  // The number and the flag of a row have nothing to do with each other. The trace shows the
  // number's text, so for a failed flag it serves to find the row.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.users));
    ComPtr<IQVExecRegisterResponse> message = FromXml<IQVExecRegisterResponse>(
        Received(L"registerResponse",
                 L"<user userType=\"CallClient\" userUid=\"uid-9\"><id>agent7</id>"
                 L"<applicationId>app</applicationId><numMonitoredUsers>" +
                     std::wstring(c.users) + L"</numMonitoredUsers><callDetailsEnabled>" + c.details +
                     L"</callDetailsEnabled></user>"));
    ASSERT_TRUE(message);
    EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecRegisterResponse::get_NumMonitoredUsers), c.number);
    EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecRegisterResponse::get_CallDetailsEnabled), c.flag);
  }

  // A refused registration still says whom it concerns, so the identity getters work although
  // failureCause is filled. Unlike the answer to the authentication, this class does hand out the
  // user and application ids.
  ComPtr<IQVExecRegisterResponse> failed = FromXml<IQVExecRegisterResponse>(
      Received(L"registerResponse",
               L"<user userType=\"CallClient\" userUid=\"uid-9\"><id>agent7</id>"
               L"<applicationId>app</applicationId><failureCause>IncorrectPassword</failureCause></user>"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(TextOf(failed.Get(), &IQVExecRegisterResponse::get_FailureCause), L"IncorrectPassword");
  EXPECT_EQ(failed->get_NumMonitoredUsers(nullptr), E_POINTER);
  EXPECT_EQ(failed->get_CallDetailsEnabled(nullptr), E_POINTER);
  // What EventHub reads of the registration.
  ComPtr<CQVExecRegisterResponse> cls = CapClassOf<CQVExecRegisterResponse>(failed.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecRegisterResponse::get_UserUID), L"uid-9");
  EXPECT_EQ(ValueOf<QVUserTypes>(cls.Get(), &CQVExecRegisterResponse::get_UserType), ut_callclient_cap);
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecRegisterResponse::get_UserID), L"agent7");
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecRegisterResponse::get_ApplicationID), L"app");
}

// --- Session and call messages

TEST(CapSessionObjects, UnRegisterUserTypeAndTexts) {
  ComPtr<IQVExecUnRegister> message = Create<IQVExecUnRegister>(kProgIdQVExecUnRegister);
  ASSERT_TRUE(message);
  // A new object has no type yet, which reads as ut_unknown and not as an error.
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &IQVExecUnRegister::get_UserType), ut_unknown);
  EXPECT_EQ(message->put_UserType(ut_attendant_console_cap), S_OK);
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &IQVExecUnRegister::get_UserType), ut_attendant_console_cap);
  // ut_oss is a member of the enumeration but not one of the CAP types, so it is refused and the
  // attendant console type from before stays.
  EXPECT_EQ(message->put_UserType(ut_oss), E_INVALIDARG);
  EXPECT_EQ(ValueOf<QVUserTypes>(message.Get(), &IQVExecUnRegister::get_UserType), ut_attendant_console_cap);
  EXPECT_EQ(message->put_UserType(ut_callclient_cap), S_OK);

  EXPECT_EQ(message->put_ApplicationID(BStr(L"HelmdeckClient").Get()), S_OK);
  EXPECT_EQ(message->put_UserLogoutReason(BStr(L"ClientLogout").Get()), S_OK);
  // The user's uid is put and read on the class, the other texts on the interface. The document
  // below has to contain both, as they end up in the same object.
  ComPtr<CQVExecUnRegister> cls = CapClassOf<CQVExecUnRegister>(message.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->put_UserUID(BStr(L"uid-1").Get()), S_OK);
  EXPECT_EQ(TextOf(message.Get(), &IQVExecUnRegister::get_ApplicationID), L"HelmdeckClient");
  EXPECT_EQ(TextOf(message.Get(), &IQVExecUnRegister::get_UserLogoutReason), L"ClientLogout");
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecUnRegister::get_UserUID), L"uid-1");
  EXPECT_EQ(XmlOf(message.Get()),
            Sent(L"unRegister",
                 L"<user userLogoutReason=\"ClientLogout\" userType=\"CallClient\" userUid=\"uid-1\">"
                 L"<applicationId>HelmdeckClient</applicationId></user>"));

  // Null is refused here, whereas the register messages store it as empty text. The last line of
  // the test checks that the refusal did not clear the application id.
  EXPECT_EQ(message->put_ApplicationID(nullptr), E_INVALIDARG);
  EXPECT_EQ(message->put_UserLogoutReason(nullptr), E_INVALIDARG);
  EXPECT_EQ(cls->put_UserUID(nullptr), E_INVALIDARG);
  EXPECT_EQ(message->get_UserType(nullptr), E_POINTER);
  EXPECT_EQ(message->get_ApplicationID(nullptr), E_POINTER);
  EXPECT_EQ(TextOf(message.Get(), &IQVExecUnRegister::get_ApplicationID), L"HelmdeckClient");
}

// Each of the five classes has its own getter for the user type, so the same words are run through
// all of them. Case does not matter. Oss is not a word for a CAP type and reads as ut_unknown,
// just as an empty attribute does.
TEST(CapSessionObjects, UserTypeOutOfEveryReadingClass) {
  const struct {
    const wchar_t* word;
    QVUserTypes type;
  } cases[] = {
      {L"CallClient", ut_callclient_cap},
      {L"CALLCLIENT", ut_callclient_cap},
      {L"attendantconsole", ut_attendant_console_cap},
      {L"Oss", ut_unknown},
      {L"", ut_unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.word));
    const std::wstring user = L"<user userType=\"" + std::wstring(c.word) + L"\"/>";
    // The ComPtr returned by FromXml is a temporary that lives until the end of the full
    // expression, so the raw pointer is good for the ValueOf call. Stored in a variable and used
    // in a later statement, it would dangle.
    EXPECT_EQ(ValueOf<QVUserTypes>(FromXml<IQVExecCallUpdate>(Received(L"callUpdate", user)).Get(),
                                   &IQVExecCallUpdate::get_UserType),
              c.type);
    EXPECT_EQ(ValueOf<QVUserTypes>(FromXml<IQVExecSessionUpdate>(Received(L"sessionUpdate", user)).Get(),
                                   &IQVExecSessionUpdate::get_UserType),
              c.type);
    EXPECT_EQ(ValueOf<QVUserTypes>(FromXml<IQVExecProfileUpdate>(Received(L"profileUpdate", user)).Get(),
                                   &IQVExecProfileUpdate::get_UserType),
              c.type);
    EXPECT_EQ(ValueOf<QVUserTypes>(FromXml<IQVExecCallControlInfo>(Received(L"callControlInfo", user)).Get(),
                                   &IQVExecCallControlInfo::get_UserType),
              c.type);
    EXPECT_EQ(ValueOf<QVUserTypes>(FromXml<IQVExecUnRegister>(Received(L"unRegister", user)).Get(),
                                   &IQVExecUnRegister::get_UserType),
              c.type);
  }
}

TEST(CapSessionObjects, SessionUpdateNumbersFlagsAndConferenceStates) {
  // The document has no conferenceState, which is why Conference is expected as 0 and the state as
  // conf_unknown below. TRUE, false and true between them cover both values and both cases of the
  // flags.
  ComPtr<IQVExecSessionUpdate> message = FromXml<IQVExecSessionUpdate>(
      Received(L"sessionUpdate",
               L"<user userType=\"CallClient\" userUid=\"uid-1\"><offHook>TRUE</offHook><numCalls>2</numCalls>"
               L"<maxCalls>4</maxCalls><epControl>false</epControl><bPhone>true</bPhone>"
               L"<monitoredUserUid>mon</monitoredUserUid></user>"));
  ASSERT_TRUE(message);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecSessionUpdate::get_NumCalls), 2);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecSessionUpdate::get_MaxCalls), 4);
  // Flags come out as a LONG of 1 or 0 and not as a VARIANT_BOOL, whose true is -1, so they must
  // not be compared with VARIANT_TRUE.
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecSessionUpdate::get_OffHook), 1);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecSessionUpdate::get_EPControl), 0);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecSessionUpdate::get_Conference), 0);
  EXPECT_EQ(ValueOf<QVConfState>(message.Get(), &IQVExecSessionUpdate::get_ConferenceState), conf_unknown);
  EXPECT_EQ(TextOf(message.Get(), &IQVExecSessionUpdate::get_MonitoredUserUID), L"mon");
  ComPtr<CQVExecSessionUpdate> cls = CapClassOf<CQVExecSessionUpdate>(message.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(ValueOf<LONG>(cls.Get(), &CQVExecSessionUpdate::get_BPhone), 1);
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecSessionUpdate::get_UserUID), L"uid-1");
  // The five getters have the same signature, so pointers to them can stand in one list and the
  // null check is written once.
  for (auto getter :
       {&IQVExecSessionUpdate::get_NumCalls, &IQVExecSessionUpdate::get_MaxCalls, &IQVExecSessionUpdate::get_OffHook,
        &IQVExecSessionUpdate::get_EPControl, &IQVExecSessionUpdate::get_Conference}) {
    // The inner brackets are needed: a function call binds more tightly than the member pointer
    // operator.
    EXPECT_EQ((message.Get()->*getter)(nullptr), E_POINTER);
  }
  EXPECT_EQ(message->get_ConferenceState(nullptr), E_POINTER);
  EXPECT_EQ(message->get_CallInIDCollection(nullptr), E_POINTER);

  // Conference goes by the presence of the element and not by its text, so an empty state and the
  // word Holding both give 1, with conf_unknown as the state. Words must match as a whole but in
  // any case: HELD is conf_held, while Holding is not taken for it.
  const struct {
    const wchar_t* state;
    QVConfState expected;
  } states[] = {
      {L"Active", conf_active}, {L"released", conf_released}, {L"HELD", conf_held},
      {L"", conf_unknown},      {L"Holding", conf_unknown},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(Narrow(s.state));
    ComPtr<IQVExecSessionUpdate> conference = FromXml<IQVExecSessionUpdate>(
        Received(L"sessionUpdate", L"<user><conferenceState>" + std::wstring(s.state) + L"</conferenceState></user>"));
    ASSERT_TRUE(conference);
    EXPECT_EQ(ValueOf<QVConfState>(conference.Get(), &IQVExecSessionUpdate::get_ConferenceState), s.expected);
    EXPECT_EQ(ValueOf<LONG>(conference.Get(), &IQVExecSessionUpdate::get_Conference), 1);
  }
}

TEST(CapSessionObjects, SessionUpdateHandsOutItsCallInIdsInANewCollection) {
  // All three ids come in under the same name, callInId, and must all be kept in document order,
  // so reading one has to add to the list and not overwrite it. The accented id checks the way
  // from the parsed text to wide characters.
  ComPtr<IQVExecSessionUpdate> message =
      FromXml<IQVExecSessionUpdate>(Received(L"sessionUpdate",
                                             L"<user><callIn><callInId>101</callInId><callInId>caf\u00E9</callInId>"
                                             L"<callInId>303</callInId></callIn></user>"));
  ASSERT_TRUE(message);
  ComPtr<ICallInIdCollection> first;
  ComPtr<ICallInIdCollection> second;
  ASSERT_EQ(message->get_CallInIDCollection(&first), S_OK);
  ASSERT_EQ(message->get_CallInIDCollection(&second), S_OK);
  // Each call makes a collection of its own and hands its reference to the caller, who has to
  // release it; the two ComPtr variables do so here.
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(ValueOf<LONG>(first.Get(), &ICallInIdCollection::get_Count), 3);
  const std::wstring expected[] = {L"101", L"caf\u00E9", L"303"};
  // Indexes start at 0, unlike in many Automation collections, where the first item is 1.
  for (LONG i = 0; i < 3; ++i) {
    BStr id;
    EXPECT_EQ(first->get_Item(i, &id), S_OK);
    EXPECT_EQ(id.Text(), expected[i]);
  }
  // The holder owns its collection: changing it changes no other.
  ComPtr<CCallInIdCollection> cls = CapClassOf<CCallInIdCollection>(first.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->Remove(0), S_OK);
  EXPECT_EQ(ValueOf<LONG>(second.Get(), &ICallInIdCollection::get_Count), 3);
}

TEST(CapSessionObjects, ProfileUpdateSwitchesAndTexts) {
  // Absent and unclear are different things for the plain switches: a missing element reads as
  // unassigned, while yes is a value that was sent and reads as off. The voice switches have no
  // third state here and read as off when they are missing.
  const struct {
    const wchar_t* value;  // null: the element is absent
    QVSwitch plain;        // CFA, DND, LNRD, OI, RO, LI
    QVSwitch voice;        // the voice-messaging switches
  } cases[] = {
      {nullptr, unassigned, off}, {L"On", on, on}, {L"ON", on, on}, {L"Off", off, off}, {L"yes", off, off},
  };
  using Getter = HRESULT (IQVExecProfileUpdate::*)(QVSwitch*);
  // Pairs the element name with its getter. A switch added to this or the next table is thereby
  // both written into the document and checked.
  const std::pair<const wchar_t*, Getter> plain[] = {
      {L"cfa", &IQVExecProfileUpdate::get_CFA},   {L"dnd", &IQVExecProfileUpdate::get_DND},
      {L"lnrd", &IQVExecProfileUpdate::get_LNRD}, {L"oi", &IQVExecProfileUpdate::get_OI},
      {L"ro", &IQVExecProfileUpdate::get_RO},     {L"li", &IQVExecProfileUpdate::get_LI},
  };
  // The last element is called thirdPartyVMGroup while its getter uses the long form, so the
  // element names have to be listed and cannot be worked out from the getters.
  const std::pair<const wchar_t*, Getter> voice[] = {
      {L"voiceMessaging", &IQVExecProfileUpdate::get_VoiceMessaging},
      {L"voiceMessagingGroup", &IQVExecProfileUpdate::get_VoiceMessagingGroup},
      {L"thirdPartyVoiceMessaging", &IQVExecProfileUpdate::get_ThirdPartyVoiceMessaging},
      {L"thirdPartyVMGroup", &IQVExecProfileUpdate::get_ThirdPartyVoiceMessagingGroup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? Narrow(c.value) : "absent");
    // One document carries all ten switches with the value of the row, or none of them when the
    // value is null.
    std::wstring user = L"<user>";
    for (const auto& [name, getter] : plain) {
      if (c.value) user += L"<" + std::wstring(name) + L">" + c.value + L"</" + name + L">";
    }
    for (const auto& [name, getter] : voice) {
      if (c.value) user += L"<" + std::wstring(name) + L">" + c.value + L"</" + name + L">";
    }
    ComPtr<IQVExecProfileUpdate> message = FromXml<IQVExecProfileUpdate>(Received(L"profileUpdate", user + L"</user>"));
    ASSERT_TRUE(message);
    // The element name goes into the failure text, since the trace says only which value was being
    // tried.
    for (const auto& [name, getter] : plain)
      EXPECT_EQ(ValueOf<QVSwitch>(message.Get(), getter), c.plain) << Narrow(name);
    for (const auto& [name, getter] : voice)
      EXPECT_EQ(ValueOf<QVSwitch>(message.Get(), getter), c.voice) << Narrow(name);
  }

  // Each text has a value of its own, even the three telephone numbers, so a getter that reads the
  // wrong element shows up at once.
  ComPtr<IQVExecProfileUpdate> message = FromXml<IQVExecProfileUpdate>(
      Received(L"profileUpdate",
               L"<user userUid=\"uid-1\"><initialUpdate>false</initialUpdate><firstName>Ada</firstName>"
               L"<lastName>King</lastName><phone>5550100</phone><extension>100</extension>"
               L"<email>ada@example.org</email><groupName>Sales</groupName>"
               L"<serviceProviderName>SP</serviceProviderName><supportEmail>help@example.org</supportEmail>"
               L"<cpe>Polycom</cpe><monitoredUserUid>mon</monitoredUserUid><mobile>5550101</mobile>"
               L"<pager>5550102</pager><department>Ops</department><title>Lead</title></user>"));
  ASSERT_TRUE(message);
  // The document says false and the getter still gives 1: it is the presence of initialUpdate that
  // counts, not its text. The document at the end of the test leaves the element out and gives 0.
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecProfileUpdate::get_InitialUpdate), 1);
  using TextGetter = HRESULT (IQVExecProfileUpdate::*)(BSTR*);
  const std::pair<TextGetter, const wchar_t*> texts[] = {
      {&IQVExecProfileUpdate::get_FirstName, L"Ada"},
      {&IQVExecProfileUpdate::get_LastName, L"King"},
      {&IQVExecProfileUpdate::get_Phone, L"5550100"},
      {&IQVExecProfileUpdate::get_Extension, L"100"},
      {&IQVExecProfileUpdate::get_Email, L"ada@example.org"},
      {&IQVExecProfileUpdate::get_GroupName, L"Sales"},
      {&IQVExecProfileUpdate::get_ServiceProviderName, L"SP"},
      {&IQVExecProfileUpdate::get_SupportEmail, L"help@example.org"},
      {&IQVExecProfileUpdate::get_CPE, L"Polycom"},
      {&IQVExecProfileUpdate::get_MonitoredUserUID, L"mon"},
      {&IQVExecProfileUpdate::get_Mobile, L"5550101"},
      {&IQVExecProfileUpdate::get_Pager, L"5550102"},
      {&IQVExecProfileUpdate::get_Department, L"Ops"},
      {&IQVExecProfileUpdate::get_Title, L"Lead"},
  };
  for (const auto& [getter, value] : texts) {
    EXPECT_EQ(TextOf(message.Get(), getter), value);
    EXPECT_EQ((message.Get()->*getter)(nullptr), E_POINTER);
  }
  EXPECT_EQ(TextOf(CapClassOf<CQVExecProfileUpdate>(message.Get()).Get(), &CQVExecProfileUpdate::get_UserUID),
            L"uid-1");
  EXPECT_EQ(message->get_CFA(nullptr), E_POINTER);

  ComPtr<IQVExecProfileUpdate> later = FromXml<IQVExecProfileUpdate>(Received(L"profileUpdate"));
  EXPECT_EQ(ValueOf<LONG>(later.Get(), &IQVExecProfileUpdate::get_InitialUpdate), 0);
}

// The highest code with a name is 6 for the state, 2 for personality and localAltType, and 13 for
// the cause; beyond that, and below zero, the getters give the unknown member. So 3 is cs_held and
// rc_busy, but pers_unknown and alt_unknown. A missing element and text such as abc do not read as
// unknown: they give cs_idle, pers_qvoriginator, rc_normal and alt_main, and so cannot be told
// from real values.
TEST(CapSessionObjects, CallUpdateEnumerationsOutsideTheirRangeReadAsUnknown) {
  const struct {
    const wchar_t* number;  // null: the element is absent
    QVCallState state;
    QVPersonality personality;
    QVReleaseCause cause;
    QVLocalAltType alt;
  } cases[] = {
      {nullptr, cs_idle, pers_qvoriginator, rc_normal, alt_main},
      {L"1", cs_alerting, pers_originator, rc_flash, alt_alt1},
      {L"2", cs_active, pers_terminator, rc_abnormal, alt_alt2},
      {L"3", cs_held, pers_unknown, rc_busy, alt_unknown},
      {L"6", cs_detached, pers_unknown, rc_global_failure, alt_unknown},
      {L"7", cs_unknown, pers_unknown, rc_request_failure, alt_unknown},
      {L"9", cs_unknown, pers_unknown, rc_translation_failure, alt_unknown},
      {L"13", cs_unknown, pers_unknown, rc_dial_tone_timeout, alt_unknown},
      {L"14", cs_unknown, pers_unknown, rc_unknown, alt_unknown},
      {L"-1", cs_unknown, pers_unknown, rc_unknown, alt_unknown},
      {L"abc", cs_idle, pers_qvoriginator, rc_normal, alt_main},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number ? Narrow(c.number) : "absent");
    std::wstring call;
    // In the row without a number the call element stays empty, which tests what the getters give
    // when nothing was sent.
    if (c.number) {
      // The same number goes into all four elements, so one document tests four ranges with their
      // different limits.
      for (const wchar_t* name : {L"state", L"personality", L"releaseCause", L"localAltType"}) {
        call += L"<" + std::wstring(name) + L">" + c.number + L"</" + name + L">";
      }
    }
    ComPtr<IQVExecCallUpdate> message =
        FromXml<IQVExecCallUpdate>(Received(L"callUpdate", L"<user><call>" + call + L"</call></user>"));
    ASSERT_TRUE(message);
    EXPECT_EQ(ValueOf<QVCallState>(message.Get(), &IQVExecCallUpdate::get_State), c.state);
    EXPECT_EQ(ValueOf<QVPersonality>(message.Get(), &IQVExecCallUpdate::get_Personality), c.personality);
    EXPECT_EQ(ValueOf<QVReleaseCause>(message.Get(), &IQVExecCallUpdate::get_ReleaseCause), c.cause);
    EXPECT_EQ(ValueOf<QVLocalAltType>(message.Get(), &IQVExecCallUpdate::get_LocalAtlType), c.alt);
  }
}

TEST(CapSessionObjects, CallUpdateTextsAndAppearance) {
  // monitoredUserUid and department stand outside call and the other texts inside it, yet all are
  // read alike, since parsing keeps names and values but not the nesting. The ampersand in
  // remoteName arrives escaped and must be read as one plain character.
  ComPtr<IQVExecCallUpdate> message = FromXml<IQVExecCallUpdate>(
      Received(L"callUpdate",
               L"<user userUid=\"uid-1\" userType=\"CallClient\"><call><callId>c-77</callId>"
               L"<extTrackingId>x-77</extTrackingId><appearance>2</appearance><state>2</state>"
               L"<remoteCountryCode>1</remoteCountryCode><remoteNumber>5551234</remoteNumber>"
               L"<remoteName>Bo &amp; Co</remoteName></call><monitoredUserUid>mon</monitoredUserUid>"
               L"<department>Ops</department></user>"));
  ASSERT_TRUE(message);
  using TextGetter = HRESULT (IQVExecCallUpdate::*)(BSTR*);
  const std::pair<TextGetter, const wchar_t*> texts[] = {
      {&IQVExecCallUpdate::get_CallID, L"c-77"},         {&IQVExecCallUpdate::get_ExtTrackingID, L"x-77"},
      {&IQVExecCallUpdate::get_RemoteCountryCode, L"1"}, {&IQVExecCallUpdate::get_RemoteNumber, L"5551234"},
      {&IQVExecCallUpdate::get_RemoteName, L"Bo & Co"},  {&IQVExecCallUpdate::get_MonitoredUserUID, L"mon"},
      {&IQVExecCallUpdate::get_Department, L"Ops"},
  };
  for (const auto& [getter, value] : texts) {
    EXPECT_EQ(TextOf(message.Get(), getter), value);
    EXPECT_EQ((message.Get()->*getter)(nullptr), E_POINTER);
  }
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecCallUpdate::get_Appearance), 2);
  EXPECT_EQ(message->get_Appearance(nullptr), E_POINTER);
  EXPECT_EQ(message->get_State(nullptr), E_POINTER);
  EXPECT_EQ(message->get_Personality(nullptr), E_POINTER);
  EXPECT_EQ(message->get_ReleaseCause(nullptr), E_POINTER);
  EXPECT_EQ(message->get_LocalAtlType(nullptr), E_POINTER);
  EXPECT_EQ(TextOf(CapClassOf<CQVExecCallUpdate>(message.Get()).Get(), &CQVExecCallUpdate::get_UserUID), L"uid-1");
}

TEST(CapSessionObjects, CallActionWordsAndParameters) {
  // The first member is a LONG and not the enumeration, so that 13 and -1, which have no word, fit
  // into the table. For them put_ActionType still returns S_OK and the document gets an empty
  // actionType, whereas a wrong user type is refused with E_INVALIDARG.
  const std::pair<LONG, const wchar_t*> words[] = {
      {at_unsuported, L"Unsupported"},
      {at_dial, L"Dial"},
      {at_redial, L"Redial"},
      {at_hold, L"Hold"},
      {at_release, L"Release"},
      {at_answer, L"Answer"},
      {at_xfer, L"Xfer"},
      {at_xferconsult, L"XferConsult"},
      {at_xfervm, L"XferVM"},
      {at_confstart, L"ConfStart"},
      {at_confhold, L"ConfHold"},
      {at_confanswer, L"ConfAnswer"},
      {at_confrelease, L"ConfRelease"},
      {13, L""},
      {-1, L""},
  };
  for (const auto& [type, word] : words) {
    SCOPED_TRACE(type);
    // A new object for each row, so that an empty word cannot be hidden or replaced by the word of
    // the row before.
    ComPtr<IQVExecCallAction> message = Create<IQVExecCallAction>(kProgIdQVExecCallAction);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->put_ActionType(static_cast<QVCallActionType>(type)), S_OK);
    // Neither user type nor uid has been put, and both attributes are written empty instead of
    // being left out.
    EXPECT_EQ(XmlOf(message.Get()), Sent(L"callAction", L"<user userType=\"\" userUid=\"\"><action actionType=\"" +
                                                            std::wstring(word) + L"\"/></user>"));
  }

  ComPtr<IQVExecCallAction> message = Create<IQVExecCallAction>(kProgIdQVExecCallAction);
  ComPtr<CQVExecCallAction> cls = CapClassOf<CQVExecCallAction>(message.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(message->put_UserType(ut_callclient_cap), S_OK);
  EXPECT_EQ(cls->put_UserUID(BStr(L"uid-1").Get()), S_OK);
  EXPECT_EQ(message->put_ActionType(at_xferconsult), S_OK);
  // Each call adds a parameter and does not replace one of the same name, so Number stands in the
  // document twice, in the order of the calls. Putting a corrected value a second time would
  // therefore send both.
  EXPECT_EQ(message->put_ActionParamAttribute(BStr(L"CallId").Get(), BStr(L"c-77").Get()), S_OK);
  EXPECT_EQ(message->put_ActionParamAttribute(BStr(L"Number").Get(), BStr(L"5551234").Get()), S_OK);
  EXPECT_EQ(message->put_ActionParamAttribute(BStr(L"Number").Get(), BStr(L"5559876").Get()), S_OK);
  // A null name is taken as an empty one and adds a parameter; the null value in the next line is
  // refused and adds none. The five calls thus leave four actionParam elements in the document
  // below.
  EXPECT_EQ(message->put_ActionParamAttribute(nullptr, BStr(L"v").Get()), S_OK);
  EXPECT_EQ(message->put_ActionParamAttribute(BStr(L"Number").Get(), nullptr), E_INVALIDARG);
  // Refused, so the document below must still carry the type put at the start.
  EXPECT_EQ(message->put_UserType(ut_unknown), E_INVALIDARG);
  EXPECT_EQ(XmlOf(message.Get()),
            Sent(L"callAction",
                 L"<user userType=\"CallClient\" userUid=\"uid-1\"><action actionType=\"XferConsult\">"
                 L"<actionParam actionParamName=\"CallId\">c-77</actionParam>"
                 L"<actionParam actionParamName=\"Number\">5551234</actionParam>"
                 L"<actionParam actionParamName=\"Number\">5559876</actionParam>"
                 L"<actionParam actionParamName=\"\">v</actionParam></action></user>"));
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecCallAction::get_UserUID), L"uid-1");
  EXPECT_EQ(ValueOf<QVUserTypes>(cls.Get(), &CQVExecCallAction::get_UserType), ut_callclient_cap);
  EXPECT_EQ(cls->put_UserUID(nullptr), E_INVALIDARG);
}

// The control flag is read like the other flags: True and TRUE give 1, while False, empty text and
// even the text 1 give 0. The type ignores case, and a word without a match, such as Retrieve,
// gives ct_unknown and no error.
TEST(CapSessionObjects, CallControlInfoControlAndItsType) {
  const struct {
    const wchar_t* control;
    LONG value;
    const wchar_t* type;
    QVControlType expected;
  } cases[] = {
      {L"True", 1, L"answer", ct_answer}, {L"TRUE", 1, L"Hold", ct_hold}, {L"False", 0, L"HOLD", ct_hold},
      {L"1", 0, L"Retrieve", ct_unknown}, {L"", 0, L"", ct_unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.control));
    ComPtr<IQVExecCallControlInfo> message = FromXml<IQVExecCallControlInfo>(
        Received(L"callControlInfo",
                 L"<user userType=\"CallClient\" userUid=\"uid-1\"><callId>c-1</callId>"
                 L"<extTrackingId>x-1</extTrackingId><control>" +
                     std::wstring(c.control) + L"</control><controlType>" + c.type + L"</controlType></user>"));
    ASSERT_TRUE(message);
    EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecCallControlInfo::get_Control), c.value);
    EXPECT_EQ(ValueOf<QVControlType>(message.Get(), &IQVExecCallControlInfo::get_ControlType), c.expected);
    EXPECT_EQ(TextOf(message.Get(), &IQVExecCallControlInfo::get_CallID), L"c-1");
    EXPECT_EQ(TextOf(message.Get(), &IQVExecCallControlInfo::get_ExtTrackingID), L"x-1");
  }

  // The setters are called on the class and most results read through the interface, which shows
  // that the getters used on parsed messages return the same fields that the setters fill.
  ComPtr<IQVExecCallControlInfo> message = Create<IQVExecCallControlInfo>(kProgIdQVExecCallControlInfo);
  ComPtr<CQVExecCallControlInfo> cls = CapClassOf<CQVExecCallControlInfo>(message.Get());
  ASSERT_TRUE(cls);
  // The argument does not act as a plain flag. 0 is refused and leaves the value alone, 1 is
  // stored as true, and 2 is accepted but reads back as 0, which is how the calls below get from 1
  // back to 0.
  EXPECT_EQ(cls->put_Control(0), E_INVALIDARG);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecCallControlInfo::get_Control), 0);
  EXPECT_EQ(cls->put_Control(1), S_OK);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecCallControlInfo::get_Control), 1);
  EXPECT_EQ(cls->put_Control(2), S_OK);
  EXPECT_EQ(ValueOf<LONG>(message.Get(), &IQVExecCallControlInfo::get_Control), 0);
  EXPECT_EQ(cls->put_CallID(BStr(L"c-2").Get()), S_OK);
  EXPECT_EQ(cls->put_ExtTrackingID(BStr(L"x-2").Get()), S_OK);
  EXPECT_EQ(cls->put_UserUID(BStr(L"uid-2").Get()), S_OK);
  EXPECT_EQ(TextOf(message.Get(), &IQVExecCallControlInfo::get_CallID), L"c-2");
  EXPECT_EQ(TextOf(message.Get(), &IQVExecCallControlInfo::get_ExtTrackingID), L"x-2");
  EXPECT_EQ(TextOf(cls.Get(), &CQVExecCallControlInfo::get_UserUID), L"uid-2");
  EXPECT_EQ(cls->put_CallID(nullptr), E_INVALIDARG);
  EXPECT_EQ(cls->put_ExtTrackingID(nullptr), E_INVALIDARG);
  EXPECT_EQ(cls->put_UserUID(nullptr), E_INVALIDARG);
  EXPECT_EQ(message->get_Control(nullptr), E_POINTER);
  EXPECT_EQ(message->get_ControlType(nullptr), E_POINTER);
}

// The keep-alive document carries nothing but the user type and the uid, both as attributes, so
// the user element has no children.
TEST(CapSessionObjects, ServerStatusRequestFilledByTheKeepAlive) {
  ComPtr<IQVExecServerStatusRequest> message = Create<IQVExecServerStatusRequest>(kProgIdQVExecServerStatusRequest);
  ComPtr<CQVExecServerStatusRequest> cls = CapClassOf<CQVExecServerStatusRequest>(message.Get());
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->put_UserType(ut_callclient_cap), S_OK);
  EXPECT_EQ(cls->put_UserUID(BStr(L"uid-1").Get()), S_OK);
  EXPECT_EQ(XmlOf(message.Get()), Sent(L"serverStatusRequest", L"<user userType=\"CallClient\" userUid=\"uid-1\"/>"));
  EXPECT_EQ(cls->put_UserType(ut_oss), E_INVALIDARG);
  EXPECT_EQ(cls->put_UserUID(nullptr), E_INVALIDARG);
  // The document is compared a second time to show that the two refused puts did not change it.
  EXPECT_EQ(XmlOf(message.Get()), Sent(L"serverStatusRequest", L"<user userType=\"CallClient\" userUid=\"uid-1\"/>"));
}

TEST(CapSessionObjects, TextsAreUtf8InsideAndWideOutside) {
  ComPtr<IQVExecUnRegister> message = Create<IQVExecUnRegister>(kProgIdQVExecUnRegister);
  // Holds one character for each of the longer UTF-8 forms: two bytes for U+00FC, three for U+20AC
  // and four for U+1F600. In 16-bit wide text the last one is a surrogate pair, so a conversion
  // that takes one unit at a time would break it.
  const std::wstring reason = L"Z\u00FCrich \u20AC \U0001F600";
  EXPECT_EQ(message->put_UserLogoutReason(BStr(reason).Get()), S_OK);
  EXPECT_EQ(TextOf(message.Get(), &IQVExecUnRegister::get_UserLogoutReason), reason);
  // In the document the characters must stand as themselves; numeric references in their place
  // would fail the search.
  EXPECT_NE(XmlOf(message.Get()).find(L"userLogoutReason=\"" + reason + L"\""), std::wstring::npos);
}

// The put accepts a control character without complaint, and the failure comes only when ToXML has
// to write it. The caller sees E_FAIL, as a C++ exception must not leave a COM method, and the out
// parameter stays null, so there is no partial document to send or free.
TEST(CapSessionObjects, ADocumentThatCannotBeWrittenFailsWithoutOutput) {
  ComPtr<IQVExecUnRegister> message = Create<IQVExecUnRegister>(kProgIdQVExecUnRegister);
  EXPECT_EQ(message->put_ApplicationID(BStr(std::wstring(L"a\x01z")).Get()), S_OK);
  BStr xml;
  EXPECT_EQ(message->ToXML(&xml), E_FAIL);
  EXPECT_TRUE(xml.IsNull());

  // A NUL inside a BSTR is refused at writing rather than cutting the text short.
  ComPtr<IQVExecCallAction> action = Create<IQVExecCallAction>(kProgIdQVExecCallAction);
  // The literal is in two parts because a 1 right after the NUL escape would be read as part of
  // one octal character. The length of 5 counts 555, the NUL and the 1; without it the text would
  // end at the NUL.
  EXPECT_EQ(action->put_ActionParamAttribute(BStr(L"Number").Get(), BStr(std::wstring(L"555\0"
                                                                                      L"1",
                                                                                      5))
                                                                        .Get()),
            S_OK);
  EXPECT_EQ(action->ToXML(&xml), E_FAIL);
  EXPECT_TRUE(xml.IsNull());
}

// --- The call-in id collection

TEST(CapCallInIdCollection, ItemCountAddAndRemove) {
  ComPtr<ICallInIdCollection> collection = Create<ICallInIdCollection>(kProgIdCallInIdCollection);
  ComPtr<CCallInIdCollection> cls = CapClassOf<CCallInIdCollection>(collection.Get());
  ASSERT_TRUE(cls);
  BStr item;
  EXPECT_EQ(ValueOf<LONG>(collection.Get(), &ICallInIdCollection::get_Count), 0);
  // On an empty collection even index 0 is out of range, and the failed reads must leave the item
  // null.
  for (LONG index : {-1, 0, 1}) EXPECT_EQ(collection->get_Item(index, &item), E_INVALIDARG) << index;
  EXPECT_TRUE(item.IsNull());

  EXPECT_EQ(cls->Add(BStr(L"a").Get()), S_OK);
  // Null is not refused but stored as an empty id, so it counts and takes an index. Read back at
  // index 1, it is a BSTR that is empty but not null.
  EXPECT_EQ(cls->Add(nullptr), S_OK);
  EXPECT_EQ(cls->Add(BStr(L"c").Get()), S_OK);
  EXPECT_EQ(ValueOf<LONG>(collection.Get(), &ICallInIdCollection::get_Count), 3);
  EXPECT_EQ(collection->get_Item(1, &item), S_OK);
  EXPECT_FALSE(item.IsNull());
  EXPECT_EQ(item.Text(), L"");
  // With three ids the last index is 2, so the count itself is the first index that is refused.
  EXPECT_EQ(collection->get_Item(3, &item), E_INVALIDARG);
  EXPECT_EQ(collection->get_Item(0, nullptr), E_POINTER);
  EXPECT_EQ(collection->get_Count(nullptr), E_POINTER);

  // Remove has the same limits as get_Item. Had either refused call taken an id away, the count
  // below would not be 2 after the one valid removal.
  EXPECT_EQ(cls->Remove(-1), E_INVALIDARG);
  EXPECT_EQ(cls->Remove(3), E_INVALIDARG);
  // The ids behind the removed one move up: c was at index 2 and is found at 1 afterwards. Code
  // that removes several ids by index therefore has to work from the end.
  EXPECT_EQ(cls->Remove(1), S_OK);
  EXPECT_EQ(ValueOf<LONG>(collection.Get(), &ICallInIdCollection::get_Count), 2);
  EXPECT_EQ(collection->get_Item(1, &item), S_OK);
  EXPECT_EQ(item.Text(), L"c");
}

}  // namespace
}  // namespace cap_test
