// The COM face of the library, created through the registry as WireLink and
// EventHub create it: registration, message objects, recognition of received
// documents, user services, value objects and collections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/creation.h"
#include "com/support.h"
#include "ossmessages/oss_classes.h"
#include "registry/registry.h"
#include "testing/sandbox.h"
#include "text/wtext.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;

// Drives the library from outside: objects are created through the registry, used through their
// COM interfaces, and their results, texts and documents are compared with exact expectations.
// Create, GetText and Xml wrap the recurring calls and check for S_OK themselves. Request spells
// out the document a request object should write, Received makes up an answer, and Recognize turns
// an answer into a message through the helper object. Where an interface lacks a property, ClassOf
// reaches the class behind it. The tests need the classes to be registered, so the one test that
// removes a registration puts it back.
template <class I>
ComPtr<I> Create(const wchar_t* progid) {
  ComPtr<I> object;
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile in
  // a function that returns one. A failed creation is therefore recorded under its ProgID, and the
  // null pointer still goes back to the test.
  EXPECT_EQ(object.CreateInstance(progid), S_OK) << platform::WideToUtf8(progid);
  return object;
}

// Takes a callable with a BSTR* argument, so that one helper serves the text properties of all
// interfaces; a test wraps the getter it wants in a lambda.
template <class Getter>
std::wstring GetText(Getter&& getter) {
  BStr value;
  EXPECT_EQ(getter(&value), S_OK);
  return value.Text();
}

// Takes the common base interface, since ToXML belongs to it, so every request type can be passed
// without a query.
std::wstring Xml(IQVProvMessage* message) {
  BStr xml;
  EXPECT_EQ(message->ToXML(&xml), S_OK);
  return xml.Text();
}

// Expected at the head of written documents, line break included. Received leaves it out, which
// shows that reading does not depend on it.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Writes out the full text, so a comparison also catches a changed order, attribute or space. The
// login id goes into the client information, while the body is inserted as it stands and must be
// complete XML. Written documents carry version 13.0, although a new object reports 11.0.
std::wstring Request(const std::wstring& login_id, const std::wstring& client_data, const std::wstring& command,
                     const std::wstring& body) {
  // An empty text gives a self-closing element and any other text an opening and closing pair,
  // which is how the library is expected to write them. Nothing is escaped here, so callers must
  // pass text without markup characters.
  auto leaf = [](const std::wstring& name, const std::wstring& text) {
    return text.empty() ? L"<" + name + L"/>" : L"<" + name + L">" + text + L"</" + name + L">";
  };
  return kDeclaration + L"<KestrovaDocument protocol=\"OSSP\" version=\"13.0\"><clientInfo>" +
         leaf(L"loginId", login_id) + leaf(L"clientData", client_data) + L"</clientInfo><command commandType=\"" +
         command + L"\"><commandData>" + body + L"</commandData></command></KestrovaDocument>";
}

// A received document; with_result adds the transaction id and the result.
std::wstring Received(const std::wstring& command, bool with_result, const std::wstring& data = L"",
                      const std::wstring& protocol = L"OSSP") {
  // The result element is what recognition uses to tell an answer from a request, so with_result
  // chooses between the two forms of one command. commandData is written even when data is empty.
  return L"<KestrovaDocument protocol=\"" + protocol + L"\" version=\"13.0\"><command commandType=\"" + command +
         L"\">" + (with_result ? L"<transactionId>7</transactionId><result>Success</result>" : L"") +
         L"<commandData>" + data + L"</commandData></command></KestrovaDocument>";
}

// The returned pointer may be null for two reasons, a refusal or a known command without a class.
// A test that has to tell them apart passes hr; the others only look at the pointer.
ComPtr<IQVProvMessage> Recognize(const std::wstring& document, HRESULT* hr = nullptr) {
  ComPtr<IQVProvXMLHelper> helper = Create<IQVProvXMLHelper>(L"OssMessages.QVProvXMLHelper");
  ComPtr<IQVProvMessage> message;
  BStr text(document);
  const HRESULT result = helper->FromXML(text.Get(), &message);
  if (hr != nullptr) *hr = result;
  return message;
}

// ---- Registration ----

struct Coclass {
  const wchar_t* name;
  CLSID clsid;
};

// Pairs the name behind "OssMessages." with the class id it must lead to, so one loop can check
// the registry from the name to the id and from the id to an object.
const Coclass kCoclasses[] = {
    {L"QVProvRequestAuthentication", CLSID_QVProvRequestAuthentication},
    {L"QVProvResponseAuthentication", CLSID_QVProvResponseAuthentication},
    {L"QVProvRequestLogin", CLSID_QVProvRequestLogin},
    {L"QVProvResponseLogin", CLSID_QVProvResponseLogin},
    {L"QVProvRequestLogout", CLSID_QVProvRequestLogout},
    {L"QVProvResponseLogout", CLSID_QVProvResponseLogout},
    {L"QVProvRequestGetUserCallLogs", CLSID_QVProvRequestGetUserCallLogs},
    {L"QVProvResponseGetUserCallLogs", CLSID_QVProvResponseGetUserCallLogs},
    {L"QVProvRequestGetUserList", CLSID_QVProvRequestGetUserList},
    {L"QVProvResponseGetUserList", CLSID_QVProvResponseGetUserList},
    {L"QVProvRequestGetUserPhoneList", CLSID_QVProvRequestGetUserPhoneList},
    {L"QVProvResponseGetUserPhoneList", CLSID_QVProvResponseGetUserPhoneList},
    {L"QVProvRequestAddUserPhoneList", CLSID_QVProvRequestAddUserPhoneList},
    {L"QVProvResponseAddUserPhoneList", CLSID_QVProvResponseAddUserPhoneList},
    {L"QVProvRequestDeleteUserPhoneList", CLSID_QVProvRequestDeleteUserPhoneList},
    {L"QVProvResponseDeleteUserPhoneList", CLSID_QVProvResponseDeleteUserPhoneList},
    {L"QVProvRequestGetUserService", CLSID_QVProvRequestGetUserService},
    {L"QVProvResponseGetUserService", CLSID_QVProvResponseGetUserService},
    {L"QVProvRequestModifyUserService", CLSID_QVProvRequestModifyUserService},
    {L"QVProvResponseModifyUserService", CLSID_QVProvResponseModifyUserService},
    {L"QVProvXMLHelper", CLSID_QVProvXMLHelper},
    {L"QVProvDNDService", CLSID_QVProvDNDService},
    {L"QVProvCFAService", CLSID_QVProvCFAService},
    {L"QVProvCFNAService", CLSID_QVProvCFNAService},
    {L"QVProvCFBService", CLSID_QVProvCFBService},
    {L"QVProvROService", CLSID_QVProvROService},
    {L"QVProvUnimplementedService", CLSID_QVProvUnimplementedService},
    {L"QVProvUserServices", CLSID_QVProvUserServices},
    {L"QVProvCallLogItem", CLSID_QVProvCallLogItem},
    {L"QVProvCallLogItems", CLSID_QVProvCallLogItems},
    {L"QVProvUserInfo", CLSID_QVProvUserInfo},
    {L"QVProvUsers", CLSID_QVProvUsers},
    {L"QVPhoneListEntry", CLSID_QVPhoneListEntry},
    {L"QVPhoneListEntries", CLSID_QVPhoneListEntries},
};

TEST(OssRegistration, EveryClassIsRegisteredFreeThreadedWithBothProgIds) {
  // Guards the table and not the library: 20 messages, the XML helper, 7 service classes with
  // their collection, and 6 value objects and collections make 34. A class added to the table
  // needs a new number here.
  ASSERT_EQ(std::size(kCoclasses), 34u);
  for (const Coclass& c : kCoclasses) {
    const std::wstring progid = std::wstring(L"OssMessages.") + c.name;
    SCOPED_TRACE(platform::WideToUtf8(progid));
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid.c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, c.clsid);
    // The versioned name has to end at the same class id as the plain one, since clients may use
    // either.
    EXPECT_EQ(CLSIDFromProgID((progid + L".1").c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, c.clsid);
    std::wstring model;
    // The threading model is read from the registry directly, because a successful creation would
    // not reveal it. "Free" places the objects in the multithreaded apartment.
    EXPECT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidToString(c.clsid) + L"\\InprocServer32",
                                               L"ThreadingModel", &model));
    EXPECT_EQ(model, L"Free");
    ComPtr<IUnknown> object;
    // Goes on to create an object by its id, since the keys alone do not prove that a class stands
    // behind them. IUnknown will do, as every COM object has it.
    EXPECT_EQ(object.CreateInstance(c.clsid), S_OK);
  }
  // The title of the type library is kept as text below its id, in the subkey of its version.
  std::wstring help;
  EXPECT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"TypeLib\\" + GuidToString(LIBID_OSSMESSAGESLib) + L"\\1.0",
                                             L"", &help));
  EXPECT_EQ(help, L"Quaventa Provisioning Data Library Version 1.0");
}

// ---- Message objects ----

TEST(OssMessageObjects, CommandTypeProtocolAndVersionOfNewObjects) {
  // Responses are listed with the same constant as their requests, as there is one number for each
  // command. QVProvResponseLogout is left out here; MembersWithoutBehaviour looks at it instead.
  const struct {
    const wchar_t* progid;
    QVProvCommandType type;
  } kCases[] = {
      {L"OssMessages.QVProvRequestAuthentication", cmd_prov_requestAuthentication},
      {L"OssMessages.QVProvResponseAuthentication", cmd_prov_requestAuthentication},
      {L"OssMessages.QVProvRequestLogin", cmd_prov_requestLogin},
      {L"OssMessages.QVProvResponseLogin", cmd_prov_requestLogin},
      {L"OssMessages.QVProvRequestLogout", cmd_prov_requestLogout},
      {L"OssMessages.QVProvRequestGetUserCallLogs", cmd_prov_requestGetUserCallLogs},
      {L"OssMessages.QVProvResponseGetUserCallLogs", cmd_prov_requestGetUserCallLogs},
      {L"OssMessages.QVProvRequestGetUserList", cmd_prov_requestGetUserList},
      {L"OssMessages.QVProvResponseGetUserList", cmd_prov_requestGetUserList},
      {L"OssMessages.QVProvRequestGetUserPhoneList", cmd_prov_requestGetUserPhoneList},
      {L"OssMessages.QVProvResponseGetUserPhoneList", cmd_prov_requestGetUserPhoneList},
      {L"OssMessages.QVProvRequestAddUserPhoneList", cmd_prov_requestAddUserPhoneList},
      {L"OssMessages.QVProvResponseAddUserPhoneList", cmd_prov_requestAddUserPhoneList},
      {L"OssMessages.QVProvRequestDeleteUserPhoneList", cmd_prov_requestDeleteUserPhoneList},
      {L"OssMessages.QVProvResponseDeleteUserPhoneList", cmd_prov_requestDeleteUserPhoneList},
      {L"OssMessages.QVProvRequestGetUserService", cmd_prov_requestGetUserService},
      {L"OssMessages.QVProvResponseGetUserService", cmd_prov_requestGetUserService},
      {L"OssMessages.QVProvRequestModifyUserService", cmd_prov_requestModifyUserService},
      {L"OssMessages.QVProvResponseModifyUserService", cmd_prov_requestModifyUserService},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(platform::WideToUtf8(c.progid));
    ComPtr<IQVProvMessage> message = Create<IQVProvMessage>(c.progid);
    // Starts at a value that no row expects, so a getter that answers S_OK without writing
    // anything is caught. The protocol below is prepared in the same way.
    QVProvCommandType type = cmd_prov_unknown;
    EXPECT_EQ(message->get_CommandType(&type), S_OK);
    EXPECT_EQ(type, c.type);
    QVProtocol protocol = proto_unknown;
    EXPECT_EQ(message->get_Protocol(&protocol), S_OK);
    EXPECT_EQ(protocol, proto_oss);
    EXPECT_EQ(GetText([&](BSTR* v) { return message->get_ProtocolVersion(v); }), L"11.0");
    // The common class CQVProvMessage must be reachable from each message object, as clients may
    // cast to it without knowing the exact type.
    EXPECT_NE(ClassOf<CQVProvMessage>(message.Get()), nullptr);
  }
}

TEST(OssMessageObjects, ParsedDocumentReplacesVersionProtocolAndCommand) {
  ComPtr<IQVProvMessage> message = Create<IQVProvMessage>(L"OssMessages.QVProvRequestGetUserCallLogs");
  // The document is foreign to the object on purpose: a call log request reads a CAP document with
  // another command. The object's own FromXML accepts it and takes over its values; it is the XML
  // helper that refuses documents of the wrong protocol.
  BStr doc(L"<KestrovaDocument protocol=\"CAP\" version=\"14.2\"><command commandType=\"getLdapEntries\"/>"
           L"</KestrovaDocument>");
  ASSERT_EQ(message->FromXML(doc.Get()), S_OK);
  // The expected cmd_prov_unknown is 0, so the variable starts at another command to show that the
  // getter wrote it.
  QVProvCommandType type = cmd_prov_requestLogin;
  EXPECT_EQ(message->get_CommandType(&type), S_OK);
  EXPECT_EQ(type, cmd_prov_unknown);
  QVProtocol protocol = proto_unknown;
  EXPECT_EQ(message->get_Protocol(&protocol), S_OK);
  EXPECT_EQ(protocol, proto_cap);
  EXPECT_EQ(GetText([&](BSTR* v) { return message->get_ProtocolVersion(v); }), L"14.2");

  // A second read must not keep anything of the first. The protocol name is not a known one, so
  // the value has to go from proto_cap to proto_unknown.
  BStr other(L"<KestrovaDocument protocol=\"SOAP\"/>");
  ASSERT_EQ(message->FromXML(other.Get()), S_OK);
  EXPECT_EQ(message->get_Protocol(&protocol), S_OK);
  EXPECT_EQ(protocol, proto_unknown);
}

TEST(OssMessageObjects, MembersWithoutBehaviour) {
  BStr doc(Received(L"requestLogin", true));
  BStr empty(L"");
  BStr out;
  ComPtr<IQVProvMessage> any = Create<IQVProvMessage>(L"OssMessages.QVProvRequestGetUserList");
  // Empty and null text are treated alike by the message itself. The XML helper answers
  // E_INVALIDARG in both cases instead.
  EXPECT_EQ(any->FromXML(empty.Get()), E_POINTER);
  EXPECT_EQ(any->FromXML(nullptr), E_POINTER);
  // Login and logout requests are only written and never read, whereas the authentication request
  // can also be read, as TheObjectReadsTheWholeDocument shows.
  EXPECT_EQ(Create<IQVProvMessage>(L"OssMessages.QVProvRequestLogin")->FromXML(doc.Get()), E_NOTIMPL);
  EXPECT_EQ(Create<IQVProvMessage>(L"OssMessages.QVProvRequestLogout")->FromXML(doc.Get()), E_NOTIMPL);
  // The opposite direction: these responses are only read. The document passed to the requests
  // above was a valid one, so E_NOTIMPL does not depend on the input.
  EXPECT_EQ(Create<IQVProvMessage>(L"OssMessages.QVProvResponseAuthentication")->ToXML(&out), E_NOTIMPL);
  EXPECT_EQ(Create<IQVProvMessage>(L"OssMessages.QVProvResponseLogin")->ToXML(&out), E_NOTIMPL);
  EXPECT_EQ(Create<IQVProvResponseLogin>(L"OssMessages.QVProvResponseLogin")->get_Result(&out), E_NOTIMPL);

  // These answer S_OK and hand out nothing; the out-argument is cleared.
  ComPtr<IQVProvMessage> logout = Create<IQVProvMessage>(L"OssMessages.QVProvResponseLogout");
  // Filled beforehand, because a null string afterwards would prove nothing if it had been null
  // all along.
  out = BStr(L"stale");
  EXPECT_EQ(logout->ToXML(&out), S_OK);
  EXPECT_TRUE(out.IsNull());
  EXPECT_EQ(logout->FromXML(doc.Get()), S_OK);
  QVProtocol protocol = proto_cap;
  // Only the S_OK is asserted; which protocol the logout response reports is left open.
  EXPECT_EQ(logout->get_Protocol(&protocol), S_OK);
  EXPECT_EQ(Create<IQVProvResponseAuthentication>(L"OssMessages.QVProvResponseAuthentication")->get_Result(&out), S_OK);
  EXPECT_TRUE(out.IsNull());
  ComPtr<IQVPhoneListEntries> entries;
  EXPECT_EQ(Create<IQVProvResponseGetUserPhoneList>(L"OssMessages.QVProvResponseGetUserPhoneList")
                ->get_UserPhoneListEntries(&entries),
            S_OK);
  // Success with a null collection is the expected outcome on a new object, so clients must test
  // the pointer before they ask for a count.
  EXPECT_FALSE(entries);
}

TEST(OssMessageObjects, MissingOutArgumentsAnswerEPointer) {
  ComPtr<IQVProvMessage> message = Create<IQVProvMessage>(L"OssMessages.QVProvRequestGetUserList");
  // Every getter has to check its own argument, so the calls are spread over message properties,
  // collections, service settings and the text fields of the value objects.
  EXPECT_EQ(message->ToXML(nullptr), E_POINTER);
  EXPECT_EQ(message->get_ProtocolVersion(nullptr), E_POINTER);
  EXPECT_EQ(message->get_Protocol(nullptr), E_POINTER);
  EXPECT_EQ(message->get_CommandType(nullptr), E_POINTER);
  auto add = Create<IQVProvRequestAddUserPhoneList>(L"OssMessages.QVProvRequestAddUserPhoneList");
  EXPECT_EQ(add->get_UserPhoneListEntries(nullptr), E_POINTER);
  auto remove = Create<IQVProvRequestDeleteUserPhoneList>(L"OssMessages.QVProvRequestDeleteUserPhoneList");
  EXPECT_EQ(remove->get_UserPhoneListEntries(nullptr), E_POINTER);
  auto logs = Create<IQVProvResponseGetUserCallLogs>(L"OssMessages.QVProvResponseGetUserCallLogs");
  EXPECT_EQ(logs->get_UserID(nullptr), E_POINTER);
  EXPECT_EQ(logs->get_DialedCalls(nullptr), E_POINTER);
  EXPECT_EQ(logs->get_MissedCalls(nullptr), E_POINTER);
  EXPECT_EQ(Create<IQVProvResponseGetUserList>(L"OssMessages.QVProvResponseGetUserList")->get_UserList(nullptr),
            E_POINTER);
  auto services = Create<IQVProvResponseGetUserService>(L"OssMessages.QVProvResponseGetUserService");
  EXPECT_EQ(services->get_UserServices(nullptr), E_POINTER);
  EXPECT_EQ(services->get_GroupID(nullptr), E_POINTER);
  EXPECT_EQ(Create<IQVProvResponseLogout>(L"OssMessages.QVProvResponseLogout")->ToXML(nullptr), E_POINTER);
  auto service = Create<IQVProvCFAService>(L"OssMessages.QVProvCFAService");
  EXPECT_EQ(service->get_Name(nullptr), E_POINTER);
  EXPECT_EQ(service->get_ForwardToNumber(nullptr), E_POINTER);
  EXPECT_EQ(service->get_Enabled(nullptr), E_POINTER);
  EXPECT_EQ(service->get_NameType(nullptr), E_POINTER);
  EXPECT_EQ(Create<IQVProvROService>(L"OssMessages.QVProvROService")->get_Telephone(nullptr), E_POINTER);
  EXPECT_EQ(Create<IQVProvCallLogItem>(L"OssMessages.QVProvCallLogItem")->get_Second(nullptr), E_POINTER);
  EXPECT_EQ(Create<IQVProvUserInfo>(L"OssMessages.QVProvUserInfo")->get_Extension(nullptr), E_POINTER);
  EXPECT_EQ(Create<IQVPhoneListEntry>(L"OssMessages.QVPhoneListEntry")->get_CallID(nullptr), E_POINTER);
  auto helper = Create<IQVProvXMLHelper>(L"OssMessages.QVProvXMLHelper");
  BStr doc(Received(L"getUserService", false));
  // The document is one that would be recognised, so E_POINTER can only come from the missing
  // out-argument.
  EXPECT_EQ(helper->FromXML(doc.Get(), nullptr), E_POINTER);
  BStr xml;
  // Here the out-argument is valid and the message is missing, which must give the same result.
  EXPECT_EQ(helper->ToXML(nullptr, &xml), E_POINTER);
}

// ---- Request documents through the objects ----

TEST(OssRequestObjects, LoginRequestsThroughTheFurtherOperations) {
  auto auth = Create<IQVProvRequestAuthentication>(L"OssMessages.QVProvRequestAuthentication");
  // The interface has no login id property, so the test goes to the class. auth has to stay in
  // scope while this plain pointer is used, as it is what keeps the object alive.
  CQVProvRequestAuthentication* auth_class = ClassOf<CQVProvRequestAuthentication>(auth.Get());
  ASSERT_NE(auth_class, nullptr);
  EXPECT_EQ(auth_class->put_LoginID(BStr(L"agent7").Get()), S_OK);
  EXPECT_EQ(GetText([&](BSTR* v) { return auth_class->get_LoginID(v); }), L"agent7");
  // The login id appears in the command data only; the client information stays empty, as it does
  // for the login request below.
  EXPECT_EQ(Xml(auth.Get()),
            Request(L"", L"", L"requestAuthentication", L"<loginInfo><loginId>agent7</loginId></loginInfo>"));

  auto login = Create<IQVProvRequestLogin>(L"OssMessages.QVProvRequestLogin");
  CQVProvRequestLogin* login_class = ClassOf<CQVProvRequestLogin>(login.Get());
  ASSERT_NE(login_class, nullptr);
  login_class->put_LoginID(BStr(L"agent7").Get());
  // The password is written into the document exactly as it was put, so any preparation of it is
  // up to the client.
  login_class->put_Password(BStr(L"9f86d081").Get());
  EXPECT_EQ(GetText([&](BSTR* v) { return login_class->get_Password(v); }), L"9f86d081");
  EXPECT_EQ(Xml(login.Get()),
            Request(L"", L"", L"requestLogin",
                    L"<loginInfo><loginId>agent7</loginId><password>9f86d081</password></loginInfo>"));

  auto logout = Create<IQVProvRequestLogout>(L"OssMessages.QVProvRequestLogout");
  // Logout differs from the other two: its login id goes into the client information as well, and
  // a reason element is written although nothing was set for it.
  ClassOf<CQVProvRequestLogout>(logout.Get())->put_LoginID(BStr(L"agent7").Get());
  EXPECT_EQ(Xml(logout.Get()),
            Request(L"agent7", L"", L"requestLogout", L"<loginInfo><loginId>agent7</loginId><reason/></loginInfo>"));

  // The class of one object is not that of another.
  EXPECT_EQ(ClassOf<CQVProvRequestLogin>(auth.Get()), nullptr);
  // A wrong class and a null pointer both give null, so a caller needs only one test after
  // ClassOf.
  EXPECT_EQ(ClassOf<CQVProvRequestLogin>(nullptr), nullptr);
}

TEST(OssRequestObjects, UserIdSetsTheClientInfoOfEachRequest) {
  auto logs = Create<IQVProvRequestGetUserCallLogs>(L"OssMessages.QVProvRequestGetUserCallLogs");
  // A single setter fills both the client information and the user element, as the expected
  // document shows with "u1" in two places.
  logs->put_UserID(BStr(L"u1").Get());
  EXPECT_EQ(GetText([&](BSTR* v) { return ClassOf<CQVProvRequestGetUserCallLogs>(logs.Get())->get_UserID(v); }),
            L"u1");
  // The call log, user list and phone list requests carry the client data "0306", while the two
  // service requests leave it empty. Both forms are part of the compared text.
  EXPECT_EQ(Xml(logs.Get()), Request(L"u1", L"0306", L"getUserCallLogs", L"<user><userId>u1</userId></user>"));

  auto phone = Create<IQVProvRequestGetUserPhoneList>(L"OssMessages.QVProvRequestGetUserPhoneList");
  phone->put_UserID(BStr(L"u1").Get());
  EXPECT_EQ(Xml(phone.Get()), Request(L"u1", L"0306", L"getUserPhoneList", L"<user><userId>u1</userId></user>"));

  auto users = Create<IQVProvRequestGetUserList>(L"OssMessages.QVProvRequestGetUserList");
  CQVProvRequestGetUserList* users_class = ClassOf<CQVProvRequestGetUserList>(users.Get());
  ASSERT_NE(users_class, nullptr);
  // Group and user take different paths: "sales" goes into the command data, and "u1" appears only
  // in the client information.
  users_class->put_GroupID(BStr(L"sales").Get());
  users_class->put_UserID(BStr(L"u1").Get());
  EXPECT_EQ(Xml(users.Get()), Request(L"u1", L"0306", L"getUserList", L"<user><groupId>sales</groupId></user>"));

  auto service = Create<IQVProvRequestGetUserService>(L"OssMessages.QVProvRequestGetUserService");
  service->put_UserID(BStr(L"u1").Get());
  // Added along with Do Not Disturb, yet missing from the expected document, which shows that not
  // every service added here is asked for.
  service->AddUserService(us_call_waiting);
  service->AddUserService(us_do_not_disturb);
  EXPECT_EQ(GetText([&](BSTR* v) { return service->get_UserID(v); }), L"u1");
  EXPECT_EQ(Xml(service.Get()),
            Request(L"u1", L"", L"getUserService",
                    L"<user><userId>u1</userId><userService><name>Do Not Disturb</name></userService></user>"));

  // A missing text is stored as empty.
  logs->put_UserID(nullptr);
  // The null replaces the earlier "u1" in both places and leaves two self-closing elements instead
  // of stale text.
  EXPECT_EQ(Xml(logs.Get()), Request(L"", L"0306", L"getUserCallLogs", L"<user><userId/></user>"));
}

// Makes an entry that is ready to be added. When the result is used only inside a call to Add, the
// temporary pointer lasts until the end of that statement, and from then on the collection's own
// reference keeps the entry.
ComPtr<IQVPhoneListEntry> Entry(const wchar_t* name, const wchar_t* call_id) {
  auto entry = Create<IQVPhoneListEntry>(L"OssMessages.QVPhoneListEntry");
  entry->put_Name(BStr(name).Get());
  entry->put_CallID(BStr(call_id).Get());
  return entry;
}

TEST(OssRequestObjects, AddAndDeleteRequestsWriteTheirEntryCollection) {
  auto add = Create<IQVProvRequestAddUserPhoneList>(L"OssMessages.QVProvRequestAddUserPhoneList");
  ClassOf<CQVProvRequestAddUserPhoneList>(add.Get())->put_UserID(BStr(L"u1").Get());
  ComPtr<IQVPhoneListEntries> entries, again;
  // Asked for twice, the request has to return one and the same collection. If it handed out
  // copies, entries added to one of them would never reach the document.
  ASSERT_EQ(add->get_UserPhoneListEntries(&entries), S_OK);
  ASSERT_EQ(add->get_UserPhoneListEntries(&again), S_OK);
  EXPECT_EQ(entries.Get(), again.Get());
  // Only the first element names std::pair; it fixes the element type, and the others are built
  // from it. Three entries are used so that the removal further down can take the middle one.
  for (const auto& [name, id] : {std::pair{L"Ann", L"100"}, {L"Bob", L"200"}, {L"Cy", L"300"}}) {
    EXPECT_EQ(entries->Add(Entry(name, id).Get()), S_OK);
  }
  const std::wstring written = Xml(add.Get());
  EXPECT_EQ(written, Request(L"u1", L"0306", L"addUserPhoneList",
                             L"<user><userId>u1</userId>"
                             L"<phoneListEntry><name>Ann</name><callId>100</callId></phoneListEntry>"
                             L"<phoneListEntry><name>Bob</name><callId>200</callId></phoneListEntry>"
                             L"<phoneListEntry><name>Cy</name><callId>300</callId></phoneListEntry></user>"));
  // Written again, the document is rebuilt from the collection, not appended to.
  EXPECT_EQ(entries->Remove(1), S_OK);
  // Index 1 was Bob. Ann and Cy keep their order, and the document written before leaves no trace
  // in the new one.
  EXPECT_EQ(Xml(add.Get()), Request(L"u1", L"0306", L"addUserPhoneList",
                                    L"<user><userId>u1</userId>"
                                    L"<phoneListEntry><name>Ann</name><callId>100</callId></phoneListEntry>"
                                    L"<phoneListEntry><name>Cy</name><callId>300</callId></phoneListEntry></user>"));

  auto remove = Create<IQVProvRequestDeleteUserPhoneList>(L"OssMessages.QVProvRequestDeleteUserPhoneList");
  ClassOf<CQVProvRequestDeleteUserPhoneList>(remove.Get())->put_UserID(BStr(L"u1").Get());
  ComPtr<IQVPhoneListEntries> to_delete;
  ASSERT_EQ(remove->get_UserPhoneListEntries(&to_delete), S_OK);
  // The entry has an id too, but the expected delete document holds nothing but the name.
  to_delete->Add(Entry(L"Ann", L"100").Get());
  EXPECT_EQ(Xml(remove.Get()), Request(L"u1", L"0306", L"deleteUserPhoneList",
                                       L"<user><userId>u1</userId><phoneListEntry><name>Ann</name></phoneListEntry>"
                                       L"</user>"));

  // Without a collection the request still names its user.
  auto bare = Create<IQVProvRequestAddUserPhoneList>(L"OssMessages.QVProvRequestAddUserPhoneList");
  // ToXML succeeds without a user id or entries, so checking that a request is complete is left to
  // the client.
  EXPECT_EQ(Xml(bare.Get()), Request(L"", L"0306", L"addUserPhoneList", L"<user><userId/></user>"));
}

// ---- Modify request ----

TEST(OssModifyRequest, AddServiceAcceptsTheFourServicesWithSettings) {
  auto modify = Create<IQVProvRequestModifyUserService>(L"OssMessages.QVProvRequestModifyUserService");
  modify->put_UserID(BStr(L"u1").Get());

  auto dnd = Create<IQVProvDNDService>(L"OssMessages.QVProvDNDService");
  // The type has to be in place before AddService runs, because it is compared with the kind of
  // the object. The same step therefore opens each of the blocks below.
  dnd->put_NameType(us_do_not_disturb);
  // This text must not appear in the document, where the name has to be the fixed one that belongs
  // to the type.
  dnd->put_Name(BStr(L"whatever the client calls it").Get());
  dnd->put_Enabled(1);
  dnd->put_UseRingSplash(2);  // only 1 means on
  EXPECT_EQ(modify->AddService(dnd.Get()), S_OK);

  auto cfa = Create<IQVProvCFAService>(L"OssMessages.QVProvCFAService");
  cfa->put_NameType(us_call_forwarding_always);
  // A disabled service is still sent with its settings: number and ring splash appear in the
  // document next to a status of false.
  cfa->put_Enabled(0);
  cfa->put_UseRingSplash(1);
  cfa->put_ForwardToNumber(BStr(L"5551234").Get());
  EXPECT_EQ(modify->AddService(cfa.Get()), S_OK);

  auto cfna = Create<IQVProvCFNAService>(L"OssMessages.QVProvCFNAService");
  cfna->put_NameType(us_call_forwarding_no_answer);
  cfna->put_Enabled(1);
  // Null must end up as an empty forwardToNumber element and must not make the element disappear.
  cfna->put_ForwardToNumber(nullptr);
  // The expected document has 3 in place of this 9, so the number sent may differ from the number
  // put.
  cfna->put_NumberOfRings(9);
  EXPECT_EQ(modify->AddService(cfna.Get()), S_OK);

  auto ro = Create<IQVProvROService>(L"OssMessages.QVProvROService");
  ro->put_NameType(us_remote_office);
  ro->put_Enabled(1);
  ro->put_Telephone(BStr(L"+1 555 0100").Get());
  EXPECT_EQ(modify->AddService(ro.Get()), S_OK);

  // The services follow in the order of the AddService calls, each with name and status first and
  // its own settings element last. In that of Call Forwarding Always the number comes before the
  // ring splash, the reverse of the order in which they were set.
  EXPECT_EQ(Xml(modify.Get()),
            Request(L"u1", L"", L"modifyUserService",
                    L"<user><userId>u1</userId>"
                    L"<userService><name>Do Not Disturb</name><status enabled=\"true\"/>"
                    L"<dndService><useRingSplash><status enabled=\"false\"/></useRingSplash></dndService></userService>"
                    L"<userService><name>Call Forwarding Always</name><status enabled=\"false\"/>"
                    L"<cfaService><forwardToNumber>5551234</forwardToNumber>"
                    L"<useRingSplash><status enabled=\"true\"/></useRingSplash></cfaService></userService>"
                    L"<userService><name>Call Forwarding No Answer</name><status enabled=\"true\"/>"
                    L"<cfnaService><forwardToNumber/><numberOfRings>3</numberOfRings></cfnaService></userService>"
                    L"<userService><name>Remote Office</name><status enabled=\"true\"/>"
                    L"<remoteOfficeService><telephone>+1 555 0100</telephone></remoteOfficeService></userService>"
                    L"</user>"));
}

TEST(OssModifyRequest, AddServiceRefusals) {
  auto modify = Create<IQVProvRequestModifyUserService>(L"OssMessages.QVProvRequestModifyUserService");
  EXPECT_EQ(modify->AddService(nullptr), E_POINTER);

  auto cfb = Create<IQVProvCFBService>(L"OssMessages.QVProvCFBService");
  // Type and object agree here, so E_FAIL is about the kind of service, which a modify request
  // does not carry, and not about a contradiction.
  cfb->put_NameType(us_call_forwarding_busy);
  EXPECT_EQ(modify->AddService(cfb.Get()), E_FAIL);

  auto waiting = Create<IQVProvUnimplementedService>(L"OssMessages.QVProvUnimplementedService");
  // Call Waiting is a valid type, but there are no settings to send for it, so it ends in the same
  // E_FAIL.
  waiting->put_NameType(us_call_waiting);
  EXPECT_EQ(modify->AddService(waiting.Get()), E_FAIL);

  auto dnd = Create<IQVProvDNDService>(L"OssMessages.QVProvDNDService");
  dnd->put_NameType(us_call_forwarding_no_answer);  // not what the object is
  EXPECT_EQ(modify->AddService(dnd.Get()), E_INVALIDARG);
  // Both bounds of the enumeration count as outside just as us_none does, so -1, 0 and 74 are
  // refused. The value is printed on failure to show which one got through.
  for (QVUserService outside : {us_none, us_begin, us_end}) {
    dnd->put_NameType(outside);
    EXPECT_EQ(modify->AddService(dnd.Get()), E_INVALIDARG) << outside;
  }
  // None of the refused services may have left a partial element behind.
  EXPECT_EQ(Xml(modify.Get()), Request(L"", L"", L"modifyUserService", L"<user><userId/></user>"));
}

// ---- Recognition ----

TEST(OssRecognition, EveryAnswerWithAndWithoutResult) {
  // The result element mostly decides: requestAuthentication gives the request class without it
  // and the response class with it. getUserService and modifyUserService give their response class
  // either way. The login and list commands give no object without a result, and the last two
  // commands give none even with one.
  const struct {
    const wchar_t* command;
    bool with_result;
    const IID* iid;  // null: S_OK and no object
  } kCases[] = {
      {L"requestAuthentication", false, &IQVProvRequestAuthentication::kIid},
      {L"requestAuthentication", true, &IQVProvResponseAuthentication::kIid},
      {L"requestLogin", true, &IQVProvResponseLogin::kIid},
      {L"requestLogin", false, nullptr},
      {L"addUserPhoneList", true, &IQVProvResponseAddUserPhoneList::kIid},
      {L"addUserPhoneList", false, nullptr},
      {L"deleteUserPhoneList", true, &IQVProvResponseDeleteUserPhoneList::kIid},
      {L"deleteUserPhoneList", false, nullptr},
      {L"getUserCallLogs", true, &IQVProvResponseGetUserCallLogs::kIid},
      {L"getUserCallLogs", false, nullptr},
      {L"getUserList", true, &IQVProvResponseGetUserList::kIid},
      {L"getUserList", false, nullptr},
      {L"getUserPhoneList", true, &IQVProvResponseGetUserPhoneList::kIid},
      {L"getUserPhoneList", false, nullptr},
      {L"getUserService", true, &IQVProvResponseGetUserService::kIid},
      {L"getUserService", false, &IQVProvResponseGetUserService::kIid},
      {L"modifyUserService", true, &IQVProvResponseModifyUserService::kIid},
      {L"modifyUserService", false, &IQVProvResponseModifyUserService::kIid},
      {L"getLdapEntries", true, nullptr},
      {L"getGroupCommonPhoneList", true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(platform::WideToUtf8(c.command) + (c.with_result ? " with result" : " without result"));
    // Starts as a failure, so S_OK must really have come from the helper.
    HRESULT hr = E_FAIL;
    ComPtr<IQVProvMessage> message = Recognize(Received(c.command, c.with_result), &hr);
    EXPECT_EQ(hr, S_OK);
    // No object is still a success here. The helper knew the command and has no class for this
    // form of it, which differs from the E_INVALIDARG of a refused document.
    if (c.iid == nullptr) {
      EXPECT_FALSE(message);
      continue;
    }
    ASSERT_TRUE(message);
    ComPtr<IUnknown> typed;
    // The pointer is typed as the common base interface, so only a query for the special interface
    // proves which class was created.
    EXPECT_EQ(message->QueryInterface(*c.iid, typed.AsOut()), S_OK);
  }
}

TEST(OssRecognition, RefusedDocuments) {
  // Command names are compared with case, so "getuserlist" is unknown. The CAP row uses a command
  // that is recognised under OSSP, which leaves the protocol as the only reason to refuse. The
  // truncated row ends after 80 characters, inside the command name at "getUserLi".
  const struct {
    const char* name;
    std::wstring document;
  } kCases[] = {
      {"logout", Received(L"requestLogout", true)},
      {"directory detail", Received(L"getLdapEntryDetail", true)},
      {"unknown command", Received(L"getuserlist", true)},
      {"no command", L"<KestrovaDocument protocol=\"OSSP\"/>"},
      {"execution-server protocol", Received(L"getUserList", true, L"", L"CAP")},
      {"empty", L""},
      {"not xml", L"getUserList"},
      {"truncated", Received(L"getUserList", true).substr(0, 80)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts as a success, the reverse of the previous test, so that the refusal has to be
    // written.
    HRESULT hr = S_OK;
    EXPECT_FALSE(Recognize(c.document, &hr));
    EXPECT_EQ(hr, E_INVALIDARG);
  }
  ComPtr<IQVProvXMLHelper> helper = Create<IQVProvXMLHelper>(L"OssMessages.QVProvXMLHelper");
  ComPtr<IQVProvMessage> message;
  // The helper treats null text as an unusable document and not as a missing pointer, unlike
  // FromXML on a message.
  EXPECT_EQ(helper->FromXML(nullptr, &message), E_INVALIDARG);
}

// Joins copies of one part, and gives an empty text for zero or fewer. Repeat(L"&e0;", 10), for
// instance, is ten references to the first entity.
std::wstring Repeat(const std::wstring& part, int times) {
  std::wstring out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// A hostile answer is not read at all, so it is not recognised either.
TEST(OssRecognition, HostileAnswersAreRefused) {
  // Each further entity consists of ten references to the one before. e1 stands for 10 copies of
  // the three letters, and e9 for a thousand million, about 3,000,000,000 characters if it were
  // expanded.
  std::wstring bomb = L"<!DOCTYPE KestrovaDocument [<!ENTITY e0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    bomb += L"<!ENTITY e" + std::to_wstring(i) + L" \"" + Repeat(L"&e" + std::to_wstring(i - 1) + L";", 10) + L"\">";
  }
  // getUserService is recognised with and without a result, so this document would give an object
  // if the part before it were accepted.
  bomb += L"]>" + Received(L"getUserService", true, L"<userService><name>&e9;</name></userService>");
  const struct {
    const char* name;
    std::wstring document;
  } kCases[] = {
      {"external entity", L"<!DOCTYPE KestrovaDocument [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>" +
                              Received(L"getUserService", true, L"<userService><name>&e;</name></userService>")},
      {"entity bomb", bomb},
      {"100000 deep", Received(L"getUserService", true, Repeat(L"<user>", 100000) + Repeat(L"</user>", 100000))},
      {"truncated", Received(L"getUserService", true).substr(0, 120)},
  };
  // The deep row is well formed, each opening tag having its closing one, so it is refused for its
  // depth alone. The truncated row ends at character 120, the opening bracket right after the
  // transactionId element.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HRESULT hr = S_OK;
    EXPECT_FALSE(Recognize(c.document, &hr));
    EXPECT_EQ(hr, E_INVALIDARG);
  }
}

TEST(OssRecognition, TheObjectReadsTheWholeDocument) {
  // The helper returns an object that has already read the document, so no FromXML call is needed
  // before the getters.
  ComPtr<IQVProvMessage> message =
      Recognize(Received(L"requestAuthentication", true,
                         L"<loginInfo><loginId>agent7</loginId><nonce>4f2a</nonce><algorithm>MD5</algorithm>"
                         L"</loginInfo>"));
  ASSERT_TRUE(message);
  // Nonce and algorithm are not part of the response interface, so the test goes to the class for
  // them. The login id is available in both.
  CQVProvResponseAuthentication* auth = ClassOf<CQVProvResponseAuthentication>(message.Get());
  ASSERT_NE(auth, nullptr);
  EXPECT_EQ(GetText([&](BSTR* v) { return auth->get_Nonce(v); }), L"4f2a");
  EXPECT_EQ(GetText([&](BSTR* v) { return auth->get_Algorithm(v); }), L"MD5");
  EXPECT_EQ(GetText([&](BSTR* v) { return auth->get_LoginID(v); }), L"agent7");
  // The version comes from the document and has replaced the 11.0 of a new object.
  EXPECT_EQ(GetText([&](BSTR* v) { return message->get_ProtocolVersion(v); }), L"13.0");

  ComPtr<IQVProvMessage> login = Recognize(
      Received(L"requestLogin", true, L"<loginInfo><loginId>agent7</loginId><locale>de_DE</locale></loginInfo>"));
  ASSERT_TRUE(login);
  // Building a ComPtr from a pointer of another type queries for the new interface and stays empty
  // if the object lacks it, hence the check on the next line.
  ComPtr<IQVProvResponseLogin> typed(login);
  ASSERT_TRUE(typed);
  EXPECT_EQ(GetText([&](BSTR* v) { return typed->get_Locale(v); }), L"de_DE");
  // The class getter returns the text of the result element, while get_Result on the interface
  // answers E_NOTIMPL.
  EXPECT_EQ(GetText([&](BSTR* v) { return ClassOf<CQVProvResponseLogin>(login.Get())->get_ResultValue(v); }),
            L"Success");
  QVProvCommandType type = cmd_prov_unknown;
  EXPECT_EQ(login->get_CommandType(&type), S_OK);
  EXPECT_EQ(type, cmd_prov_requestLogin);

  // Without a result the same command is read as a request, and the login id of the sender comes
  // back through the request class.
  ComPtr<IQVProvMessage> request = Recognize(Received(L"requestAuthentication", false,
                                                      L"<loginInfo><loginId>agent9</loginId></loginInfo>"));
  ASSERT_TRUE(request);
  EXPECT_EQ(GetText([&](BSTR* v) {
              return ClassOf<CQVProvRequestAuthentication>(request.Get())->get_LoginID(v);
            }),
            L"agent9");
}

TEST(OssRecognition, HelperToXmlIsTheMessagesOwn) {
  auto helper = Create<IQVProvXMLHelper>(L"OssMessages.QVProvXMLHelper");
  auto logs = Create<IQVProvRequestGetUserCallLogs>(L"OssMessages.QVProvRequestGetUserCallLogs");
  logs->put_UserID(BStr(L"u1").Get());
  BStr xml;
  EXPECT_EQ(helper->ToXML(logs.Get(), &xml), S_OK);
  // Since the document is written twice from one object, equal texts also show that writing does
  // not alter the object.
  EXPECT_EQ(xml.Text(), Xml(logs.Get()));
}

// A class that cannot be created makes the recognition answer why.
TEST(OssRecognition, ACreationFailureIsAnswered) {
  // Describes a single class, the one a login answer needs, so that the other registrations stay
  // in place during the test.
  const platform::com::ClassRegistration login{CLSID_QVProvResponseLogin, L"OssMessages.QVProvResponseLogin.1",
                                               L"OssMessages.QVProvResponseLogin", L"", L"Free"};
  // ASSERT, because the checks below mean nothing if the class is still registered.
  ASSERT_EQ(platform::com::UnregisterClasses({&login, 1}), S_OK);
  HRESULT hr = S_OK;
  EXPECT_FALSE(Recognize(Received(L"requestLogin", true), &hr));
  // The error of the failed creation must come through unchanged. E_INVALIDARG would put the blame
  // on the document, which is a good one.
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  // Later tests create the login response too and would fail without this. The line after it
  // confirms that the class can be used again.
  platform::testing::Sandbox::RegisterAll();
  EXPECT_TRUE(Recognize(Received(L"requestLogin", true), &hr));
}

// ---- Answers and their collections ----

const std::wstring kCallLogs =
    L"<user><userId>u1</userId>"
    L"<missedCallLogs><callInfo><name>Ann</name><callId>100</callId><dateTime><year>2024</year><month>3</month>"
    L"<date>9</date><hour>14</hour><minute>5</minute><second>59</second></dateTime></callInfo></missedCallLogs>"
    L"<receivedCallLogs><callInfo><name>Bob</name><callId>200</callId></callInfo>"
    L"<callInfo><name>Cy</name><callId>300</callId></callInfo></receivedCallLogs></user>";

TEST(OssCallLogAnswer, HandsOutEachListAsANewCollection) {
  ComPtr<IQVProvMessage> message = Recognize(Received(L"getUserCallLogs", true, kCallLogs));
  ComPtr<IQVProvResponseGetUserCallLogs> logs(message);
  ASSERT_TRUE(logs);
  EXPECT_EQ(GetText([&](BSTR* v) { return logs->get_UserID(v); }), L"u1");

  ComPtr<IQVProvCallLogItems> missed, missed_again, received, dialed;
  // Both calls must succeed and give different collections. This is the reverse of the service
  // answer, which keeps one collection and hands it out again.
  ASSERT_EQ(logs->get_MissedCalls(&missed), S_OK);
  ASSERT_EQ(logs->get_MissedCalls(&missed_again), S_OK);
  EXPECT_NE(missed.Get(), missed_again.Get());
  ASSERT_EQ(logs->get_ReceivedCalls(&received), S_OK);
  ASSERT_EQ(logs->get_DialedCalls(&dialed), S_OK);
  // Starts at -1, a value no collection can report, so a count that was never written is noticed.
  LONG count = -1;
  EXPECT_EQ(missed->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(received->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(dialed->get_Count(&count), S_OK);
  // The document has no element for dialed calls at all. The answer is then an empty collection
  // and not a null pointer, so clients can loop over it without a special case.
  EXPECT_EQ(count, 0);

  ComPtr<IQVProvCallLogItem> item, same;
  ASSERT_EQ(missed->get_Item(0, &item), S_OK);
  ASSERT_EQ(missed->get_Item(0, &same), S_OK);
  // The collection is new on each call, but inside one collection an index leads to the same
  // object every time.
  EXPECT_EQ(item.Get(), same.Get());
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Name(v); }), L"Ann");
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_CallID(v); }), L"100");
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Year(v); }), L"2024");
  // The text is passed on as received, so the month stays "3" without a leading zero.
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Month(v); }), L"3");
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Date(v); }), L"9");
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Hour(v); }), L"14");
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Minute(v); }), L"5");
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Second(v); }), L"59");
  // Index 1 is the second call of the received list, as the items keep the order of the document.
  ASSERT_EQ(received->get_Item(1, &item), S_OK);
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Name(v); }), L"Cy");
  // This call has no dateTime element. Its date parts then read as empty text and do not make the
  // getter fail.
  EXPECT_EQ(GetText([&](BSTR* v) { return item->get_Year(v); }), L"");
}

TEST(OssUserListAnswer, HandsOutTheUsers) {
  ComPtr<IQVProvMessage> message = Recognize(
      Received(L"getUserList", true,
               L"<user><userId>u1</userId><serviceProviderId>sp</serviceProviderId><groupId>g1</groupId>"
               L"<firstName>Ann</firstName><lastName>Lee</lastName><directoryNumber>5550100</directoryNumber>"
               L"<contactEmail>ann.lee@example.com</contactEmail><title>Dr</title><department>Sales</department>"
               L"<extension>100</extension></user>\n<user><userId>u2</userId></user>"));
  ComPtr<IQVProvResponseGetUserList> list(message);
  ASSERT_TRUE(list);
  ComPtr<IQVProvUsers> users;
  ASSERT_EQ(list->get_UserList(&users), S_OK);
  LONG count = 0;
  EXPECT_EQ(users->get_Count(&count), S_OK);
  // Two users, although a line break stands between their elements: text between the elements must
  // not be counted as an item.
  EXPECT_EQ(count, 2);
  ComPtr<IQVProvUserInfo> user;
  ASSERT_EQ(users->get_Item(0, &user), S_OK);
  // The first user has all ten fields, each with a different value, so two fields mixed up while
  // reading would show.
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_UserID(v); }), L"u1");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_ServiceProviderID(v); }), L"sp");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_GroupID(v); }), L"g1");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_FirstName(v); }), L"Ann");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_LastName(v); }), L"Lee");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_DirectoryNumber(v); }), L"5550100");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_ContactEmail(v); }), L"ann.lee@example.com");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_Title(v); }), L"Dr");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_Department(v); }), L"Sales");
  EXPECT_EQ(GetText([&](BSTR* v) { return user->get_Extension(v); }), L"100");
}

TEST(OssPhoneListAnswer, UserId) {
  // This answer carries a group element where the call log and user list answers have user, so its
  // user id is looked up elsewhere.
  ComPtr<IQVProvMessage> message = Recognize(Received(L"getUserPhoneList", true,
                                                      L"<group><userId>u1</userId></group>") );
  ComPtr<IQVProvResponseGetUserPhoneList> list(message);
  ASSERT_TRUE(list);
  // The user id comes from the group's owner element.
  EXPECT_EQ(GetText([&](BSTR* v) { return list->get_UserID(v); }), L"u1");
}

TEST(OssCollections, IndexBoundsOnEveryCollection) {
  ComPtr<IQVProvResponseGetUserCallLogs> logs(Recognize(Received(L"getUserCallLogs", true, kCallLogs)));
  ComPtr<IQVProvCallLogItems> calls;
  ASSERT_EQ(logs->get_ReceivedCalls(&calls), S_OK);
  ComPtr<IQVProvCallLogItem> call;
  // The received list has two calls, at 0 and 1, so 2 is the first index beyond the end. Together
  // with -1 it tests both sides of the range.
  EXPECT_EQ(calls->get_Item(2, &call), E_INVALIDARG);
  EXPECT_EQ(calls->get_Item(-1, &call), E_INVALIDARG);
  EXPECT_EQ(calls->get_Item(0, nullptr), E_POINTER);
  EXPECT_EQ(calls->get_Count(nullptr), E_POINTER);

  ComPtr<IQVProvResponseGetUserList> list(Recognize(Received(L"getUserList", true, L"<user/>")));
  ComPtr<IQVProvUsers> users;
  ASSERT_EQ(list->get_UserList(&users), S_OK);
  ComPtr<IQVProvUserInfo> user;
  // An element without any content still makes a user, so index 0 is valid and 1 is the first one
  // outside.
  EXPECT_EQ(users->get_Item(0, &user), S_OK);
  EXPECT_EQ(users->get_Item(1, &user), E_INVALIDARG);
  EXPECT_EQ(users->get_Item(-1, &user), E_INVALIDARG);

  auto entries = Create<IQVPhoneListEntries>(L"OssMessages.QVPhoneListEntries");
  ComPtr<IQVPhoneListEntry> entry;
  // In an empty collection even index 0 is outside, for reading as well as for removing.
  EXPECT_EQ(entries->get_Item(0, &entry), E_INVALIDARG);
  EXPECT_EQ(entries->Add(nullptr), E_POINTER);
  EXPECT_EQ(entries->Remove(0), E_INVALIDARG);

  auto services = Create<IQVProvUserServices>(L"OssMessages.QVProvUserServices");
  ComPtr<IQVProvUserService> service;
  EXPECT_EQ(services->get_UserService(0, &service), E_INVALIDARG);
  EXPECT_EQ(services->get_UserService(-1, &service), E_INVALIDARG);
}

TEST(OssCollections, PhoneListEntriesAddItemAndRemove) {
  auto entries = Create<IQVPhoneListEntries>(L"OssMessages.QVPhoneListEntries");
  ComPtr<IQVPhoneListEntry> ann = Entry(L"Ann", L"100");
  ASSERT_EQ(entries->Add(ann.Get()), S_OK);
  LONG count = 0;
  EXPECT_EQ(entries->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  ComPtr<IQVPhoneListEntry> got;
  ASSERT_EQ(entries->get_Item(0, &got), S_OK);
  // The collection stores the reference it was given, so the same object comes back, and later
  // changes to ann would be visible through it.
  EXPECT_EQ(got.Get(), ann.Get());
  EXPECT_EQ(entries->get_Item(1, &got), E_INVALIDARG);
  // Both removals fail with one entry present. The count is not touched, as the following
  // Remove(0) still finds its entry.
  EXPECT_EQ(entries->Remove(1), E_INVALIDARG);
  EXPECT_EQ(entries->Remove(-1), E_INVALIDARG);
  EXPECT_EQ(entries->Remove(0), S_OK);
  EXPECT_EQ(entries->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  // The entry lives on with the caller's reference.
  EXPECT_EQ(GetText([&](BSTR* v) { return ann->get_Name(v); }), L"Ann");
  EXPECT_EQ(GetText([&](BSTR* v) { return ann->get_CallID(v); }), L"100");
}

// ---- User services ----

const std::wstring kServices =
    L"\n  <user><userId>u1</userId>\n"
    L"  <userService>\n    <name>Do Not Disturb</name>\n    <status enabled=\"true\"/>\n"
    L"    <dndService>\n      <useRingSplash>\n        <status enabled=\"TRUE\"/>\n      </useRingSplash>\n"
    L"    </dndService>\n  </userService>\n"
    L"  <userService><name>Call Forwarding Always</name><status enabled=\"false\"/>"
    L"<cfaService><forwardToNumber>5551234</forwardToNumber><useRingSplash><status enabled=\"true\"/>"
    L"</useRingSplash></cfaService></userService>\n"
    L"  <userService><name>Call Forwarding No Answer</name><status enabled=\"true\"/>"
    L"<cfnaService><forwardToNumber>5559</forwardToNumber><numberOfRings>4</numberOfRings></cfnaService>"
    L"</userService>\n"
    L"  <userService><name>Call Forwarding Busy</name><status enabled=\"true\"/>"
    L"<cfbService><forwardToNumber>5550</forwardToNumber></cfbService></userService>\n"
    L"  <userService><name>Remote Office</name><status enabled=\"true\"/>"
    L"<remoteOfficeService><telephone>5551</telephone></remoteOfficeService></userService>\n"
    L"  <userService><name>Call Waiting</name><status enabled=\"true\"/></userService>\n"
    L"  <userService><name>Teleportation</name></userService>\n"
    L"  </user>\n";

// Leaves out the result, which this command does not need in order to be recognised. The returned
// pointer is null if that fails, so tests check it before use.
ComPtr<IQVProvUserServices> ParsedServices() {
  ComPtr<IQVProvResponseGetUserService> answer(Recognize(Received(L"getUserService", false, kServices)));
  EXPECT_TRUE(answer);
  ComPtr<IQVProvUserServices> services;
  // EXPECT_TRUE records a failure but lets the function run on, so the pointer has to be tested
  // again before the call.
  if (answer) {
    EXPECT_EQ(answer->get_UserServices(&services), S_OK);
  }
  return services;
}

TEST(OssUserServices, ReadingTheCollectionTwiceHandsOutTheSameOne) {
  ComPtr<IQVProvResponseGetUserService> answer(Recognize(Received(L"getUserService", false, kServices)));
  ASSERT_TRUE(answer);
  ComPtr<IQVProvUserServices> first, second;
  ASSERT_EQ(answer->get_UserServices(&first), S_OK);
  ASSERT_EQ(answer->get_UserServices(&second), S_OK);
  // One collection serves both calls, so a client that adds a service changes what the next reader
  // of this answer sees.
  EXPECT_EQ(first.Get(), second.Get());
  // The answer fills no pair of its own.
  EXPECT_EQ(GetText([&](BSTR* v) { return answer->get_UserID(v); }), L"");
  // The document does contain a userId with "u1", but the answer does not copy it: both ids read
  // as empty text.
  EXPECT_EQ(GetText([&](BSTR* v) { return answer->get_ServiceProviderID(v); }), L"");
}

TEST(OssUserServices, ByIndexWithTheirTypesAndSettings) {
  ComPtr<IQVProvUserServices> services = ParsedServices();
  ASSERT_TRUE(services);
  LONG count = 0;
  EXPECT_EQ(services->get_Count(&count), S_OK);
  // The document has seven service elements. "Teleportation" has no type and is left out, which
  // leaves six.
  EXPECT_EQ(count, 6);  // the unknown name yields no object

  // Listed in document order. Call Waiting is expected as 0 although the document says true,
  // because an object of the unimplemented kind does not take over the status.
  const struct {
    QVUserService type;
    const wchar_t* name;
    LONG enabled;
  } kExpected[] = {
      {us_do_not_disturb, L"Do Not Disturb", 1},
      {us_call_forwarding_always, L"Call Forwarding Always", 0},
      {us_call_forwarding_no_answer, L"Call Forwarding No Answer", 1},
      {us_call_forwarding_busy, L"Call Forwarding Busy", 1},
      {us_remote_office, L"Remote Office", 1},
      {us_call_waiting, L"Call Waiting", 0},  // known by name and type only
  };
  // One index serves both the collection and the table. This works because the collection keeps
  // document order and a skipped name takes up no place.
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IQVProvUserService> service;
    ASSERT_EQ(services->get_UserService(i, &service), S_OK);
    QVUserService type = us_none;
    EXPECT_EQ(service->get_NameType(&type), S_OK);
    EXPECT_EQ(type, kExpected[i].type);
    EXPECT_EQ(GetText([&](BSTR* v) { return service->get_Name(v); }), kExpected[i].name);
    LONG enabled = -1;
    EXPECT_EQ(service->get_Enabled(&enabled), S_OK);
    EXPECT_EQ(enabled, kExpected[i].enabled) << i;
  }

  ComPtr<IQVProvUserService> service;
  ASSERT_EQ(services->get_UserService(0, &service), S_OK);
  // The collection hands out the general service interface, so each setting is reached by a query
  // for the special one. The query fails if the wrong class was created for the name.
  ComPtr<IQVProvDNDService> dnd(service);
  ASSERT_TRUE(dnd);
  LONG splash = 0;
  EXPECT_EQ(dnd->get_UseRingSplash(&splash), S_OK);
  // The document writes this status as "TRUE", so the value is read without regard to case.
  EXPECT_EQ(splash, 1);

  ASSERT_EQ(services->get_UserService(1, &service), S_OK);
  ComPtr<IQVProvCFAService> cfa(service);
  ASSERT_TRUE(cfa);
  // The service itself is disabled, yet its ring splash reads 1: the nested status is kept apart
  // from that of the service.
  EXPECT_EQ(cfa->get_UseRingSplash(&splash), S_OK);
  EXPECT_EQ(splash, 1);
  EXPECT_EQ(GetText([&](BSTR* v) { return cfa->get_ForwardToNumber(v); }), L"5551234");

  ASSERT_EQ(services->get_UserService(2, &service), S_OK);
  ComPtr<IQVProvCFNAService> cfna(service);
  ASSERT_TRUE(cfna);
  LONG rings = 0;
  EXPECT_EQ(cfna->get_NumberOfRings(&rings), S_OK);
  EXPECT_EQ(rings, 4);
  EXPECT_EQ(GetText([&](BSTR* v) { return cfna->get_ForwardToNumber(v); }), L"5559");

  ASSERT_EQ(services->get_UserService(3, &service), S_OK);
  ComPtr<IQVProvCFBService> cfb(service);
  ASSERT_TRUE(cfb);
  EXPECT_EQ(GetText([&](BSTR* v) { return cfb->get_ForwardToNumber(v); }), L"5550");

  ASSERT_EQ(services->get_UserService(4, &service), S_OK);
  ComPtr<IQVProvROService> ro(service);
  ASSERT_TRUE(ro);
  EXPECT_EQ(GetText([&](BSTR* v) { return ro->get_Telephone(v); }), L"5551");

  ASSERT_EQ(services->get_UserService(5, &service), S_OK);
  ComPtr<IQVProvUnimplementedService> waiting(service);
  // The query is all there is to check here, as this interface adds no property of its own.
  EXPECT_TRUE(waiting);
}

TEST(OssUserServices, ByType) {
  ComPtr<IQVProvUserServices> services = ParsedServices();
  ASSERT_TRUE(services);
  ComPtr<IQVProvUserService> service;
  ASSERT_EQ(services->GetUserService(us_remote_office, &service), S_OK);
  EXPECT_EQ(GetText([&](BSTR* v) { return service->get_Name(v); }), L"Remote Office");
  ASSERT_EQ(services->GetUserService(us_call_waiting, &service), S_OK);
  // A service without settings is found by its type like the others; only the class behind it
  // differs.
  EXPECT_TRUE(ComPtr<IQVProvUnimplementedService>(service));
  // The type is valid but absent from the document. That is an E_FAIL, not a success with a null
  // pointer, so here the result alone tells the caller.
  EXPECT_EQ(services->GetUserService(us_shared_call_appearance, &service), E_FAIL);
  EXPECT_EQ(services->GetUserService(us_do_not_disturb, nullptr), E_POINTER);
}

TEST(OssUserServices, ServiceNamesAndTheirTypes) {
  // The texts are fixed and cannot be derived from the constants: "Calling Name Retrieval" belongs
  // to us_call_name_retrieval. The last rows show that the case must match and that an element
  // name such as "dndService" is no service name.
  const struct {
    const char* name;
    QVUserService type;
  } kCases[] = {
      {"Alternate Numbers", us_alternate_numbers},
      {"Barge-in Exempt", us_barge_in_exempt},
      {"Calling Party Category", us_calling_party_category},
      {"Calling Name Retrieval", us_call_name_retrieval},
      {"Helmdeck Express SR", us_helmdeck_express_sr},
      {"Directed Call Pickup with Barge-In", us_directed_call_pickup_with_barge_in},
      {"Do Not Disturb", us_do_not_disturb},
      {"Flash Three-Way Call", us_flash_tree_way_call},
      {"Outlook Integration", us_outlook_integration},
      {"Shared Call Appearance 5", us_shared_call_appearance_5},
      {"Simultaneous Ring Personal", us_simultaneous_ring_personal},
      {"SMDI Message Desk", us_smdi_message_desk},
      {"Speed Dial 100", us_speed_dial_100},
      {"Windows Messenger", us_windows_messenger},
      {"do not disturb", us_none},
      {"dndService", us_none},
      {"Music On Hold", us_none},
      {"", us_none},
  };
  // The lookup is static and needs no answer object. It takes narrow text, unlike the wide strings
  // of the interfaces.
  for (const auto& c : kCases) EXPECT_EQ(CQVProvResponseGetUserService::GetServiceType(c.name), c.type) << c.name;
}

TEST(OssUserServices, AddChecksTheServiceAndItsType) {
  auto services = Create<IQVProvUserServices>(L"OssMessages.QVProvUserServices");
  EXPECT_EQ(services->Add(nullptr), E_POINTER);
  auto service = Create<IQVProvUnimplementedService>(L"OssMessages.QVProvUnimplementedService");
  // The same three values are refused by AddService of a modify request, but with E_INVALIDARG;
  // the collection answers E_FAIL.
  for (QVUserService outside : {us_none, us_begin, us_end}) {
    service->put_NameType(outside);
    EXPECT_EQ(services->Add(service.Get()), E_FAIL) << outside;
  }
  // us_windows_messenger is 73 and us_alternate_numbers is 1, the highest and the lowest valid
  // type, so a bound that is off by one would be caught.
  service->put_NameType(us_windows_messenger);
  EXPECT_EQ(services->Add(service.Get()), S_OK);
  service->put_NameType(us_alternate_numbers);
  EXPECT_EQ(services->Add(service.Get()), S_OK);
  LONG count = 0;
  EXPECT_EQ(services->get_Count(&count), S_OK);
  // The same object was added twice and counts twice. The collection checks neither for duplicates
  // nor whether the name fits the type.
  EXPECT_EQ(count, 2);
}

TEST(OssUserServices, TextMembersStoreTheStringAsGiven) {
  auto service = Create<IQVProvCFNAService>(L"OssMessages.QVProvCFNAService");
  // The text has one character beyond ASCII and one beyond U+FFFF, which takes two units where
  // wchar_t has 16 bits. Both must come back unchanged, and the name need not be one of the known
  // service names.
  EXPECT_EQ(service->put_Name(BStr(L"Weiterleitung \u00fc\U0001F4DE").Get()), S_OK);
  EXPECT_EQ(GetText([&](BSTR* v) { return service->get_Name(v); }), L"Weiterleitung \u00fc\U0001F4DE");
  // Null clears the earlier text, so the name reads as empty afterwards and not as the old value.
  EXPECT_EQ(service->put_Name(nullptr), S_OK);
  EXPECT_EQ(GetText([&](BSTR* v) { return service->get_Name(v); }), L"");
  // The object does not limit the number, so even a negative one comes back. The change from 9 to
  // 3 seen in the modify document belongs to the writing of the request.
  EXPECT_EQ(service->put_NumberOfRings(-3), S_OK);
  LONG rings = 0;
  EXPECT_EQ(service->get_NumberOfRings(&rings), S_OK);
  EXPECT_EQ(rings, -3);
}

}  // namespace
