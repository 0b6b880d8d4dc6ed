// The exact documents of the requests (and of the responses the library can
// write), built from the plain message classes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ossmessages/oss_requests.h"

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The document around a command's body, as every request writes it.
std::string Request(const std::string& client, const std::string& command, const std::string& body) {
  // A request has neither transactionId nor result, unlike the documents built by Response. The
  // body and client arguments go in unescaped, so a test of special characters has to pass them
  // already escaped.
  return kDeclaration + "<KestrovaDocument protocol=\"OSSP\" version=\"13.0\">" + client + "<command commandType=\"" +
         command + "\"><commandData>" + body + "</commandData></command></KestrovaDocument>";
}

// An empty value still gets its element, in the short form. Client("agent7", "") gives a
// clientInfo with a filled loginId followed by an empty clientData element, so a writer that left
// out empty fields would fail the comparisons.
std::string Client(const std::string& login_id, const std::string& client_data) {
  auto leaf = [](const std::string& name, const std::string& text) {
    return text.empty() ? "<" + name + "/>" : "<" + name + ">" + text + "</" + name + ">";
  };
  return "<clientInfo>" + leaf("loginId", login_id) + leaf("clientData", client_data) + "</clientInfo>";
}

// This is what a message writes when its clientInfo was never set.
const std::string kNoClient = Client("", "");

// The loginId of the command and the one in clientInfo are separate fields. Setting the first
// leaves the second empty in the document; the writer does not copy it over.
TEST(RequestDocuments, Authentication) {
  COSSRequestAuthentication m;
  m.loginId = "agent7";
  EXPECT_EQ(m.ToXML(), Request(kNoClient, "requestAuthentication", "<loginInfo><loginId>agent7</loginId></loginInfo>"));
}

// A missing loginId is no error for the writer: both places get an empty element and the document
// keeps its shape.
TEST(RequestDocuments, AuthenticationWithoutLoginIdWritesEmptyLoginIds) {
  COSSRequestAuthentication m;
  EXPECT_EQ(m.ToXML(), Request(kNoClient, "requestAuthentication", "<loginInfo><loginId/></loginInfo>"));
}

// The password goes out exactly as the caller set it, so any digest has to be computed before it
// is stored in the message.
TEST(RequestDocuments, Login) {
  COSSRequestLogin m;
  m.loginId = "agent7";
  m.password = "d1g3st";
  EXPECT_EQ(m.ToXML(), Request(kNoClient, "requestLogin",
                               "<loginInfo><loginId>agent7</loginId><password>d1g3st</password></loginInfo>"));
}

TEST(RequestDocuments, Logout) {
  COSSRequestLogout m;
  m.loginId = "agent7";
  m.reason = "ClientLogout";
  // The braces fill loginId first and clientData second. Here clientInfo names the user as well,
  // so agent7 appears twice in the expected document.
  m.clientInfo = {"agent7", ""};
  EXPECT_EQ(m.ToXML(), Request(Client("agent7", ""), "requestLogout",
                               "<loginInfo><loginId>agent7</loginId><reason>ClientLogout</reason></loginInfo>"));
}

// The three requests differ only in their command name and in the id they carry. The user list
// asks by group, yet its groupId is still wrapped in a user element.
TEST(RequestDocuments, ByUserIdAndGroupId) {
  COSSRequestGetUserPhoneList phone_list;
  phone_list.userId = "u1";
  phone_list.clientInfo = {"u1", "0306"};
  EXPECT_EQ(phone_list.ToXML(),
            Request(Client("u1", "0306"), "getUserPhoneList", "<user><userId>u1</userId></user>"));

  COSSRequestGetUserCallLogs call_logs;
  call_logs.userId = "u1";
  call_logs.clientInfo = {"u1", "0306"};
  EXPECT_EQ(call_logs.ToXML(), Request(Client("u1", "0306"), "getUserCallLogs", "<user><userId>u1</userId></user>"));

  COSSRequestGetUserList user_list;
  user_list.groupId = "sales";
  user_list.clientInfo = {"u1", "0306"};
  EXPECT_EQ(user_list.ToXML(), Request(Client("u1", "0306"), "getUserList", "<user><groupId>sales</groupId></user>"));
}

// Both requests get the same three entries, but their writers differ: adding sends name and
// callId, while deleting sends the name alone. An entry to be removed is thus identified by its
// name, and a callId set on it is ignored without notice.
TEST(RequestDocuments, AddAndDeletePhoneListEntries) {
  const std::vector<PhoneListEntryRecord> entries = {{"Ann", "100"}, {"Bob", "200"}, {"Cy", "300"}};
  COSSRequestAddUserPhoneList add;
  add.userId = "u1";
  add.userPhoneLists.records.push_back({"u1", entries});
  EXPECT_EQ(add.ToXML(),
            Request(kNoClient, "addUserPhoneList",
                    "<user><userId>u1</userId>"
                    "<phoneListEntry><name>Ann</name><callId>100</callId></phoneListEntry>"
                    "<phoneListEntry><name>Bob</name><callId>200</callId></phoneListEntry>"
                    "<phoneListEntry><name>Cy</name><callId>300</callId></phoneListEntry></user>"));

  COSSRequestDeleteUserPhoneList remove;
  remove.userId = "u1";
  remove.userPhoneLists.records.push_back({"u1", entries});
  EXPECT_EQ(remove.ToXML(), Request(kNoClient, "deleteUserPhoneList",
                                    "<user><userId>u1</userId><phoneListEntry><name>Ann</name></phoneListEntry>"
                                    "<phoneListEntry><name>Bob</name></phoneListEntry>"
                                    "<phoneListEntry><name>Cy</name></phoneListEntry></user>"));
}

// Call waiting is requested first but has no place in the document: the writer passes over
// services it cannot ask for, without an error. Only the five used in this test get a userService
// element.
TEST(RequestDocuments, GetUserServiceWritesOnlyTheServicesItCanAskFor) {
  COSSRequestGetUserService m;
  m.userId = "u1";
  m.requestedServices = {us_call_waiting, us_do_not_disturb};
  EXPECT_EQ(m.ToXML(), Request(kNoClient, "getUserService",
                               "<user><userId>u1</userId><userService><name>Do Not Disturb</name></userService></user>"));

  // The same message is written a second time with a new list. ToXML keeps nothing from the first
  // call, so Do Not Disturb no longer appears.
  m.requestedServices = {us_call_forwarding_always, us_call_forwarding_busy, us_call_forwarding_no_answer,
                         us_remote_office};
  EXPECT_EQ(m.ToXML(), Request(kNoClient, "getUserService",
                               "<user><userId>u1</userId>"
                               "<userService><name>Call Forwarding Always</name></userService>"
                               "<userService><name>Call Forwarding Busy</name></userService>"
                               "<userService><name>Call Forwarding No Answer</name></userService>"
                               "<userService><name>Remote Office</name></userService></user>"));
}

// The four services are written in the order they were added, each with its own settings element.
// The expected text pins the order inside as well: name, status, then settings.
TEST(RequestDocuments, ModifyUserServiceWritesEachServiceThroughItsWriter) {
  COSSRequestModifyUserService m;
  m.userId = "u1";
  // The constructor's name differs from the display name on purpose. The expected document says Do
  // Not Disturb, so a name set on the object does not reach the server.
  auto dnd = std::make_unique<CDNDService>("ignored: the writer uses the word table");
  dnd->enabled = true;
  dnd->useRingSplash = false;
  // Add takes over ownership and leaves the local pointer null, so the fields have to be set
  // before this line.
  m.services.Add(std::move(dnd));
  auto cfa = std::make_unique<CCFAService>();
  // The service flag and the ring splash flag get opposite values here, as they do for dnd, so a
  // writer that mixed them up would fail.
  cfa->enabled = false;
  cfa->useRingSplash = true;
  cfa->forwardToNumber = "5551234";
  m.services.Add(std::move(cfa));
  auto cfna = std::make_unique<CCFNAService>();
  cfna->enabled = true;
  cfna->forwardToNumber = "5559";
  cfna->numberOfRings = 4;
  m.services.Add(std::move(cfna));
  auto ro = std::make_unique<CROService>();
  ro->enabled = true;
  ro->telephone = "+44 20 7946 0000";
  m.services.Add(std::move(ro));
  EXPECT_EQ(m.ToXML(),
            Request(kNoClient, "modifyUserService",
                    "<user><userId>u1</userId>"
                    "<userService><name>Do Not Disturb</name><status enabled=\"true\"/>"
                    "<dndService><useRingSplash><status enabled=\"false\"/></useRingSplash></dndService></userService>"
                    "<userService><name>Call Forwarding Always</name><status enabled=\"false\"/>"
                    "<cfaService><forwardToNumber>5551234</forwardToNumber>"
                    "<useRingSplash><status enabled=\"true\"/></useRingSplash></cfaService></userService>"
                    "<userService><name>Call Forwarding No Answer</name><status enabled=\"true\"/>"
                    "<cfnaService><forwardToNumber>5559</forwardToNumber><numberOfRings>4</numberOfRings>"
                    "</cfnaService></userService>"
                    "<userService><name>Remote Office</name><status enabled=\"true\"/>"
                    "<remoteOfficeService><telephone>+44 20 7946 0000</telephone></remoteOfficeService>"
                    "</userService></user>"));
}

// Only 1 to 6 are written as they stand; anything else becomes 3 without an error. The values 0
// and 7 test just outside both limits, and 1 and 6 test the limits themselves. A service whose
// rings were never set holds 0, as the reader tests show, and so goes out as 3.
TEST(RequestDocuments, RingsOutsideOneToSixAreWrittenAsThree) {
  for (int32_t rings : {-1, 0, 7, 9}) {
    COSSRequestModifyUserService m;
    auto cfna = std::make_unique<CCFNAService>();
    cfna->numberOfRings = rings;
    m.services.Add(std::move(cfna));
    // A search for the one element is enough here, because the full layout of this service is
    // compared in the test above.
    EXPECT_NE(m.ToXML().find("<numberOfRings>3</numberOfRings>"), std::string::npos) << rings;
  }
  for (int32_t rings : {1, 6}) {
    COSSRequestModifyUserService m;
    auto cfna = std::make_unique<CCFNAService>();
    cfna->numberOfRings = rings;
    m.services.Add(std::move(cfna));
    EXPECT_NE(m.ToXML().find("<numberOfRings>" + std::to_string(rings) + "</numberOfRings>"), std::string::npos);
  }
}

// The loginId tries to close its element and add a password element. In text content the writer
// escapes the ampersand and both angle brackets but leaves quotes alone, so the whole value stays
// inside one loginId.
TEST(RequestDocuments, ValuesCannotInjectMarkup) {
  COSSRequestAuthentication m;
  m.loginId = "a</loginId><password>x</password><loginId>&\"";
  m.clientInfo.clientData = "<evil attr='1'/>";
  const std::string xml = m.ToXML();
  EXPECT_EQ(xml, Request(Client("", "&lt;evil attr='1'/&gt;"), "requestAuthentication",
                         "<loginInfo><loginId>a&lt;/loginId&gt;&lt;password&gt;x&lt;/password&gt;&lt;loginId&gt;"
                         "&amp;\"</loginId></loginInfo>"));
  // Reading the request back with the response class works because both keep loginId in loginInfo.
  // The clientInfo loginId is empty and yields no pair, so the value compared can come only from
  // the command, and unescaping has to restore it exactly.
  COSSResponseAuthentication read;
  read.SetValues(read.LoadXML(xml));
  EXPECT_EQ(read.loginId, m.loginId);
}

// Inside an attribute the double quote has to be escaped as well, since a bare one would end
// commandType and let the rest of the name become a second attribute.
TEST(RequestDocuments, CommandNameAttributeIsEscaped) {
  COSSRequestGetUserList m;
  m.commandName = "getUserList\" injected=\"1";
  EXPECT_NE(m.ToXML().find("commandType=\"getUserList&quot; injected=&quot;1\""), std::string::npos);
}

// The bytes C3 BC are the letter ü and E2 82 AC the euro sign in UTF-8. They have to come out as
// the same bytes, matching the encoding the declaration names, and not as character references.
TEST(RequestDocuments, NonAsciiTextIsWrittenAsUtf8) {
  COSSRequestAuthentication m;
  m.loginId = "J\xC3\xBCrgen \xE2\x82\xAC";
  EXPECT_NE(m.ToXML().find("<loginId>J\xC3\xBCrgen \xE2\x82\xAC</loginId>"), std::string::npos);
}

// A text XML cannot carry makes the writer fail with its standard text.
TEST(RequestDocuments, WriterFailureRaisesTheStandardError) {
  // XML 1.0 allows neither the zero character nor character 1, even in escaped form, so there is
  // no way to write these values. The explicit length 3 keeps the zero inside the first string;
  // without it the string would end after the a.
  for (const std::string& bad : {std::string("a\0b", 3), std::string("bell\x01")}) {
    COSSRequestAuthentication m;
    m.loginId = bad;
    try {
      (void)m.ToXML();
      // This line is reached only when ToXML returns normally. ADD_FAILURE does not stop the test,
      // so the second text is still tried.
      ADD_FAILURE() << "no failure for a control character";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "unknown error occured while converting the object to XML");
    }
  }
}

// An empty string is how ToXML says that a class has no document of its own, and it does so
// without throwing. A caller has to check for it before sending the result.
TEST(RequestDocuments, BaseAndBodilessResponsesWriteNothing) {
  EXPECT_EQ(CQVOSSMessage().ToXML(), "");
  EXPECT_EQ(COSSResponseAddUserPhoneList().ToXML(), "");
  EXPECT_EQ(COSSResponseDeleteUserPhoneList().ToXML(), "");
  EXPECT_EQ(COSSResponseGetUserService().ToXML(), "");
  EXPECT_EQ(COSSResponseModifyUserService().ToXML(), "");
}

// ---- Responses: what the library writes, the reader reads back. ----

std::string Response(const std::string& command, const std::string& body) {
  // The client part is empty and the outcome fixed to t9 and "Success", so a test has to set
  // transactionId and result on its message but leave clientInfo alone. Both stand before
  // commandData, in this order.
  return kDeclaration + "<KestrovaDocument protocol=\"OSSP\" version=\"13.0\">" + kNoClient +
         "<command commandType=\"" + command + "\"><transactionId>t9</transactionId><result>Success</result>"
         "<commandData>" + body + "</commandData></command></KestrovaDocument>";
}

// Both answers wrap their fields in loginInfo and share loginId; nonce and algorithm belong to the
// first one, locale to the second.
TEST(ResponseDocuments, AuthenticationAndLogin) {
  COSSResponseAuthentication auth;
  auth.transactionId = "t9";
  auth.result = "Success";
  auth.loginId = "agent7";
  auth.nonce = "n0nce";
  auth.algorithm = "MD5";
  EXPECT_EQ(auth.ToXML(),
            Response("requestAuthentication", "<loginInfo><loginId>agent7</loginId><nonce>n0nce</nonce>"
                                              "<algorithm>MD5</algorithm></loginInfo>"));
  COSSResponseLogin login;
  login.transactionId = "t9";
  login.result = "Success";
  login.loginId = "agent7";
  login.locale = "en_GB";
  EXPECT_EQ(login.ToXML(),
            Response("requestLogin", "<loginInfo><loginId>agent7</loginId><locale>en_GB</locale></loginInfo>"));
}

// The lists are filled in the reverse of the expected order, so the document's order must come
// from the writer and not from the sequence of the calls.
TEST(ResponseDocuments, CallLogsListMissedThenReceivedThenDialed) {
  COSSResponseGetUserCallLogs m;
  m.transactionId = "t9";
  m.result = "Success";
  m.userId = "u1";
  // The values follow the record's field order: name, callId, year, month, date, hour, minute,
  // second. From the month on they count 1 to 5, so two fields written in each other's place would
  // show.
  m.dialedCalls.push_back({"D", "3", "2024", "1", "2", "3", "4", "5"});
  m.receivedCalls.push_back({"R", "2", "", "", "", "", "", ""});
  m.missedCalls.push_back({"M", "1", "", "", "", "", "", ""});
  // A call without a time still gets a full dateTime made of empty elements, where a server may
  // leave it out. Both forms read back as empty strings.
  const std::string kEmptyTime = "<dateTime><year/><month/><date/><hour/><minute/><second/></dateTime>";
  EXPECT_EQ(m.ToXML(),
            Response("getUserCallLogs",
                     "<user><userId>u1</userId>"
                     "<missedCallLogs><callInfo><name>M</name><callId>1</callId>" + kEmptyTime +
                         "</callInfo></missedCallLogs>"
                         "<receivedCallLogs><callInfo><name>R</name><callId>2</callId>" + kEmptyTime +
                         "</callInfo></receivedCallLogs>"
                         "<dialedCallLogs><callInfo><name>D</name><callId>3</callId><dateTime><year>2024</year>"
                         "<month>1</month><date>2</date><hour>3</hour><minute>4</minute><second>5</second>"
                         "</dateTime></callInfo></dialedCallLogs></user>"));

  COSSResponseGetUserCallLogs read;
  // A fresh message reads the text, so nothing left in m can hide a loss. The checks take one
  // value from each list, and for the dialed call both ends of its dateTime.
  read.SetValues(read.LoadXML(m.ToXML()));
  ASSERT_EQ(read.dialedCalls.size(), 1u);
  EXPECT_EQ(read.dialedCalls[0].second, "5");
  EXPECT_EQ(read.dialedCalls[0].year, "2024");
  ASSERT_EQ(read.missedCalls.size(), 1u);
  EXPECT_EQ(read.missedCalls[0].name, "M");
  ASSERT_EQ(read.receivedCalls.size(), 1u);
  EXPECT_EQ(read.receivedCalls[0].callId, "2");
  EXPECT_EQ(read.userId, "u1");
  EXPECT_EQ(read.result, "Success");
}

TEST(ResponseDocuments, UserListAndPhoneListRoundTrip) {
  COSSResponseGetUserList users;
  users.transactionId = "t9";
  users.result = "Success";
  // Ten different values fill the ten fields by position, so the comparison below ties each field
  // to its element name. A change in the record's field order would show up here.
  users.users.push_back({"u1", "sp", "g", "Ann", "Lee", "100", "ann@example.com", "Dr", "Sales", "7100"});
  EXPECT_EQ(users.ToXML(),
            Response("getUserList",
                     "<user><userId>u1</userId><serviceProviderId>sp</serviceProviderId><groupId>g</groupId>"
                     "<firstName>Ann</firstName><lastName>Lee</lastName><directoryNumber>100</directoryNumber>"
                     "<contactEmail>ann@example.com</contactEmail><title>Dr</title><department>Sales</department>"
                     "<extension>7100</extension></user>"));
  COSSResponseGetUserList read_users;
  read_users.SetValues(read_users.LoadXML(users.ToXML()));
  ASSERT_EQ(read_users.users.size(), 1u);
  EXPECT_EQ(read_users.users[0].contactEmail, "ann@example.com");
  EXPECT_EQ(read_users.users[0].extension, "7100");

  COSSResponseGetUserPhoneList lists;
  lists.transactionId = "t9";
  lists.result = "Success";
  // The owner and its entries are written inside a group element, although the list belongs to a
  // user. On the way back the userId in that group leads both entries into one record.
  lists.userPhoneLists.records.push_back({"u1", {{"Ann", "100"}, {"Bob", "200"}}});
  EXPECT_EQ(lists.ToXML(), Response("getUserPhoneList",
                                    "<group><userId>u1</userId>"
                                    "<phoneListEntry><name>Ann</name><callId>100</callId></phoneListEntry>"
                                    "<phoneListEntry><name>Bob</name><callId>200</callId></phoneListEntry></group>"));
  COSSResponseGetUserPhoneList read_lists;
  read_lists.SetValues(read_lists.LoadXML(lists.ToXML()));
  ASSERT_EQ(read_lists.userPhoneLists.records.size(), 1u);
  EXPECT_EQ(read_lists.userPhoneLists.records[0].entries.size(), 2u);
}

}  // namespace
