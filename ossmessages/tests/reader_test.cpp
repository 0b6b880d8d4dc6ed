// The reader: pairs and typed lists of received documents, and the base's
// application of the pairs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "ossmessages/oss_requests.h"
#include "testing/bounded.h"
#include "xerces/xerces.h"

namespace {

// The declaration and its line break take 38 + 1 = 39 characters, a length that
// ExternalEntityAnswer and EntityBombAnswer cut off by number, so the prologue cannot change
// without changing them. Both arguments go in as raw markup, and clientInfo brings a loginId of
// its own, u1, ahead of whatever the command holds.
std::string Document(const std::string& command, const std::string& inside_command) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KestrovaDocument protocol=\"OSSP\" version=\"13.0\">"
         "<clientInfo><loginId>u1</loginId><clientData>0306</clientData></clientInfo>"
         "<command commandType=\"" + command + "\">" + inside_command + "</command></KestrovaDocument>";
}

// The outcome is fixed to transaction t1 and "Success". Tests that need another result text, or
// none, call Document directly and write their own commandData.
std::string Answer(const std::string& command, const std::string& data) {
  return Document(command, "<transactionId>t1</transactionId><result>Success</result><commandData>" + data +
                               "</commandData>");
}

// The notices follow the live provisioning messages alone: another user of
// the XML library (the execution-server messages share it) does not hide them.
TEST(XmlLibrary, TheFirstAndLastLiveMessageAnnounceSetUpAndTearDown) {
  // This hold outlives the four messages below, so the library stays in use throughout. The
  // notices must still appear, which shows that they count messages and not holders of the
  // library.
  const platform::xerces::LibraryHold other_user;
  testing::internal::CaptureStdout();
  {
    // first raises the count of live messages from zero and gives the set-up notice. second and
    // third come and go while first lives, so they print nothing. Locals die in reverse order, so
    // first is the last to go and gives the tear-down notice.
    const COSSRequestLogin first;
    { const COSSResponseLogin second; }
    const COSSRequestLogout third;
  }
  { const CQVOSSMessage again; }
  // Once the count has fallen to zero, the next message starts a new cycle, hence two pairs of
  // notices. The doubled line breaks come from one notice ending and the next one beginning with a
  // line break.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nInitializing XML\n\nUninitializing XML\n\nInitializing XML\n\nUninitializing XML\n");
}

// An element that holds only other elements, such as clientInfo or loginInfo, yields no pair for
// itself, though its attributes do. The childless empty element yields none either. Attributes
// come before the texts inside their element, so a and b precede loginId x.
TEST(Reader, YieldsAttributesAndLeafTextsInDocumentOrder) {
  CQVOSSMessage m;
  const NameValueList& pairs =
      m.LoadXML(Document("requestLogin", "<commandData><loginInfo a=\"1\" b=\"2\"><loginId>x</loginId><empty/>"
                                         "</loginInfo></commandData>"));
  std::vector<std::pair<std::string, std::string>> got;
  // Copying into standard pairs gives a vector that EXPECT_EQ can compare whole, so a missing,
  // extra or misplaced pair fails the test as surely as a wrong value.
  for (const NameValuePair& p : pairs) got.emplace_back(p.name, p.value);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"protocol", "OSSP"}, {"version", "13.0"}, {"loginId", "u1"}, {"clientData", "0306"},
      {"commandType", "requestLogin"}, {"a", "1"}, {"b", "2"}, {"loginId", "x"}};
  EXPECT_EQ(got, want);
}

// The two checks before the parse pin the defaults, OSSP and 11.0. Since the document says 13.0,
// the later check proves that SetValues took the version from the pairs. The document's protocol
// equals the default and proves nothing, so the last lines set another one by hand.
TEST(Reader, BaseTakesProtocolVersionAndCommandAndNotesAResult) {
  CQVOSSMessage m;
  EXPECT_EQ(m.protocol, "OSSP");
  EXPECT_EQ(m.protocolVersion, "11.0");
  m.SetValues(m.LoadXML(Answer("getUserList", "")));
  EXPECT_EQ(m.protocolVersion, "13.0");
  EXPECT_EQ(m.commandName, "getUserList");
  EXPECT_TRUE(m.hasResult);
  // SetValue answers whether the base took the pair. A result is noted through hasResult but not
  // reported as taken, and names are matched with their case, so "Protocol" is refused where
  // "protocol" is accepted.
  EXPECT_FALSE(m.SetValue({"result", "x"}));
  EXPECT_FALSE(m.SetValue({"Protocol", "x"}));
  EXPECT_TRUE(m.SetValue({"protocol", "CAP"}));
  EXPECT_EQ(m.protocol, "CAP");
}

// An empty element gives no pair, so nothing ever tells the message of a result and hasResult
// keeps its initial false. The transactionId beside it is still applied.
TEST(Reader, EmptyResultElementIsNoResult) {
  COSSResponseLogin m;
  m.SetValues(m.LoadXML(Document("requestLogin", "<transactionId>t</transactionId><result/><commandData/>")));
  EXPECT_FALSE(m.hasResult);
  EXPECT_EQ(m.transactionId, "t");
}

// hasResult means that a result text arrived, not that the command succeeded. A caller has to read
// the text in result to tell "Invalid password" from "Success".
TEST(Reader, LoginAnswerWithAFailureTextCarriesIt) {
  COSSResponseLogin m;
  m.SetValues(m.LoadXML(Document("requestLogin", "<transactionId>t</transactionId><result>Invalid password</result>"
                                                 "<commandData><loginInfo><loginId>u1</loginId><locale>fr_FR</locale>"
                                                 "</loginInfo></commandData>")));
  EXPECT_TRUE(m.hasResult);
  EXPECT_EQ(m.result, "Invalid password");
  EXPECT_EQ(m.locale, "fr_FR");
  EXPECT_EQ(m.loginId, "u1");
}

TEST(Reader, AuthenticationAnswerFillsItsFields) {
  COSSResponseAuthentication m;
  m.SetValues(m.LoadXML(Answer("requestAuthentication",
                               "<loginInfo><loginId>agent7</loginId><nonce>abc</nonce><algorithm>MD5</algorithm>"
                               "</loginInfo>")));
  // The document carries two loginId values, u1 in clientInfo and then agent7 in loginInfo. The
  // later one must prevail, so this check depends on the pairs keeping document order.
  EXPECT_EQ(m.loginId, "agent7");
  EXPECT_EQ(m.nonce, "abc");
  EXPECT_EQ(m.algorithm, "MD5");
  EXPECT_EQ(m.transactionId, "t1");
  EXPECT_EQ(m.result, "Success");
}

// This response keeps its constructed state whatever the pairs say: the command stays
// getUserService although the document names somethingElse, and the version stays 11.0 against the
// document's 13.0.
TEST(Reader, GetUserServiceAppliesNoPair) {
  COSSResponseGetUserService m;
  m.SetValues(m.LoadXML(Document("somethingElse", "<result>r</result>")));
  EXPECT_EQ(m.commandName, "getUserService");
  // The document's protocol is OSSP, the same as the default, so an unchanged default would prove
  // nothing. A value found in no document shows that SetValues left the field alone.
  m.protocol = "before";
  m.SetValues(m.LoadXML(Answer("getUserService", "")));
  EXPECT_EQ(m.protocol, "before");
  EXPECT_EQ(m.protocolVersion, "11.0");
  EXPECT_FALSE(m.hasResult);
}

// Parsing is all or nothing: pairs met before the error are not handed out. The cut at 150
// characters falls just behind the closing clientData tag, when protocol, version, loginId and
// clientData have already gone by, and the result must still be empty.
TEST(Reader, NotWellFormedTextYieldsNothing) {
  COSSResponseGetUserList m;
  // A record left from earlier use shows that even a failed parse clears the typed list. Only the
  // first text meets it; the later ones start from a list that is already empty.
  m.users.push_back({});
  for (const std::string& text : {std::string("not xml"), std::string(""),
                                  Answer("getUserList", "<user><userId>u</userId></user>").substr(0, 150)}) {
    EXPECT_TRUE(m.LoadXML(text).empty()) << text;
    EXPECT_TRUE(m.users.empty());
  }
}

// The typed lists restart with each LoadXML, while plain fields change only when a pair names
// them. A message used twice can therefore mix answers: the second document has no result, so
// "Success" from the first one remains.
TEST(Reader, ASecondParseStartsFromEmptyListsButKeepsFields) {
  COSSResponseGetUserList m;
  m.SetValues(m.LoadXML(Answer("getUserList", "<user><userId>a</userId></user>")));
  ASSERT_EQ(m.users.size(), 1u);
  m.SetValues(m.LoadXML(Document("getUserList", "<commandData><user><userId>b</userId></user></commandData>")));
  ASSERT_EQ(m.users.size(), 1u);
  EXPECT_EQ(m.users[0].userId, "b");
  EXPECT_EQ(m.result, "Success");
}

// The line breaks and blanks between elements are text to an XML parser. They must neither start a
// record nor end up in a field, so two user elements give two records with unpadded values.
TEST(Reader, UserListWithLineBreaksYieldsOneRecordPerUser) {
  COSSResponseGetUserList m;
  m.SetValues(m.LoadXML(Answer("getUserList",
                               "\n  <user>\n    <userId>a</userId>\n    <contactEmail>a@example.com</contactEmail>\n"
                               "  </user>\n  <user>\n    <userId>b</userId>\n  </user>\n")));
  ASSERT_EQ(m.users.size(), 2u);
  EXPECT_EQ(m.users[0].userId, "a");
  EXPECT_EQ(m.users[0].contactEmail, "a@example.com");
  EXPECT_EQ(m.users[1].userId, "b");
}

// The enclosing element picks the list, since callInfo looks the same in all of them. A field
// whose element is absent stays an empty string, so a caller cannot count on a date: Ann and Cy
// have no dateTime, and Cy has no callId either.
TEST(Reader, CallLogsFillTheListOfTheirNameAndAMissingDateTimeLeavesItEmpty) {
  COSSResponseGetUserCallLogs m;
  m.SetValues(m.LoadXML(Answer(
      "getUserCallLogs",
      "<user><userId>u1</userId>"
      "<missedCallLogs><callInfo><name>Ann</name><callId>1</callId></callInfo></missedCallLogs>"
      "<receivedCallLogs><callInfo><name>Bob</name><callId>2</callId><dateTime><year>2024</year><month>5</month>"
      "<date>6</date><hour>7</hour><minute>8</minute><second>9</second></dateTime></callInfo>"
      "<callInfo><name>Cy</name></callInfo></receivedCallLogs></user>")));
  ASSERT_EQ(m.missedCalls.size(), 1u);
  EXPECT_EQ(m.missedCalls[0].name, "Ann");
  EXPECT_EQ(m.missedCalls[0].year, "");
  EXPECT_EQ(m.missedCalls[0].second, "");
  ASSERT_EQ(m.receivedCalls.size(), 2u);
  EXPECT_EQ(m.receivedCalls[0].minute, "8");
  EXPECT_EQ(m.receivedCalls[0].date, "6");
  EXPECT_EQ(m.receivedCalls[1].name, "Cy");
  // No dialedCallLogs element was sent, so that list stays empty instead of receiving calls meant
  // for its neighbours.
  EXPECT_TRUE(m.dialedCalls.empty());
  EXPECT_EQ(m.userId, "u1");
}

// The plain base message collects these lists, and does so during LoadXML alone. SetValues is not
// called here because it applies name and value pairs, not the typed lists.
TEST(Reader, DirectoryEntriesAndAttributesAreRead) {
  CQVOSSMessage m;
  m.LoadXML(Answer("getLdapEntries", "<ldapListEntry><name>Ann</name><number>1</number></ldapListEntry>"
                                     "<ldapEntryAttribute><attributeName>mail</attributeName>"
                                     "<attributeValue>a@x</attributeValue></ldapEntryAttribute>"));
  ASSERT_EQ(m.directoryEntries.size(), 1u);
  EXPECT_EQ(m.directoryEntries[0].number, "1");
  ASSERT_EQ(m.directoryAttributes.size(), 1u);
  EXPECT_EQ(m.directoryAttributes[0].attributeValue, "a@x");
}

// ---- Phone lists ----

TEST(PhoneListReader, GroupsOfOneUserAddToOneList) {
  // Records are keyed by owner and not by group element. The second group names u1 again, so Cy
  // joins Ann and Bob as the third entry of the one record instead of opening a second.
  COSSResponseGetUserPhoneList m;
  m.SetValues(m.LoadXML(Answer(
      "getUserPhoneList",
      "<group><userId>u1</userId><phoneListEntry><name>Ann</name><callId>1</callId></phoneListEntry>"
      "<phoneListEntry><name>Bob</name><callId>2</callId></phoneListEntry></group>"
      "<group><userId>u1</userId><phoneListEntry><name>Cy</name><callId>3</callId></phoneListEntry></group>")));
  ASSERT_EQ(m.userPhoneLists.records.size(), 1u);
  const PhoneListRecord& list = m.userPhoneLists.records[0];
  EXPECT_EQ(list.ownerId, "u1");
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[1].name, "Bob");
  EXPECT_EQ(list.entries[2].callId, "3");
  EXPECT_TRUE(m.groupPhoneLists.records.empty());
}

// The current owner is forgotten when a group ends. Lost comes before the second group's userId,
// so it has no owner and is dropped; it must not fall to u1 from the group before. Once u2 is
// named, Kept goes to u2. A named owner gets a record even without entries, as u1 does.
TEST(PhoneListReader, AnEntryBeforeAnyOwnerIsDropped) {
  COSSResponseGetUserPhoneList m;
  m.LoadXML(Answer("getUserPhoneList",
                   "<group><userId>u1</userId></group>"
                   "<group><phoneListEntry><name>Lost</name></phoneListEntry><userId>u2</userId>"
                   "<phoneListEntry><name>Kept</name></phoneListEntry></group>"));
  ASSERT_EQ(m.userPhoneLists.records.size(), 2u);
  EXPECT_TRUE(m.userPhoneLists.records[0].entries.empty());
  ASSERT_EQ(m.userPhoneLists.records[1].entries.size(), 1u);
  EXPECT_EQ(m.userPhoneLists.records[1].entries[0].name, "Kept");
}

// An owner named inside a group decides where the entries after it go: the
// group's common list after a groupId, the user's list after a userId.
TEST(PhoneListReader, EntriesFollowTheOwnerNamedLastInTheGroup) {
  CQVOSSMessage m;
  // LoadXML looks at the message's own command name to decide whether phone lists are read, and a
  // base message has none of the list commands by itself. The name must therefore be set before
  // the parse.
  m.commandName = "getGroupCommonPhoneList";
  m.LoadXML(Answer("getGroupCommonPhoneList",
                   "<group><groupId>sales</groupId><phoneListEntry><name>G1</name></phoneListEntry>"
                   "<userId>u7</userId><phoneListEntry><name>U1</name></phoneListEntry>"
                   "<groupId>sales</groupId><phoneListEntry><name>G2</name></phoneListEntry></group>"));
  ASSERT_EQ(m.groupPhoneLists.records.size(), 1u);
  // The second groupId sales leads back to the record that already holds G1, so G2 is appended
  // there. U1, standing between them, goes to the user table and does not split the group's list.
  ASSERT_EQ(m.groupPhoneLists.records[0].entries.size(), 2u);
  EXPECT_EQ(m.groupPhoneLists.records[0].entries[0].name, "G1");
  EXPECT_EQ(m.groupPhoneLists.records[0].entries[1].name, "G2");
  ASSERT_EQ(m.userPhoneLists.records.size(), 1u);
  EXPECT_EQ(m.userPhoneLists.records[0].ownerId, "u7");
  ASSERT_EQ(m.userPhoneLists.records[0].entries.size(), 1u);
  EXPECT_EQ(m.userPhoneLists.records[0].entries[0].name, "U1");
}

TEST(PhoneListReader, OnlyTheListCommandsReadPhoneLists) {
  CQVOSSMessage m;
  // The document is a phone list answer, but the message says getUserCallLogs, and the message
  // decides. Its group element is passed over and no record appears for u1.
  m.commandName = "getUserCallLogs";
  m.LoadXML(Answer("getUserPhoneList", "<group><userId>u1</userId></group>"));
  EXPECT_TRUE(m.userPhoneLists.records.empty());
  // Two records share the owner a, the first without entries and the second with one. Find returns
  // the first match, so the entries must be empty, and an unknown owner gives a null pointer that
  // callers have to check.
  const PhoneListTable table{{{"a", {}}, {"b", {}}, {"a", {{"x", "y"}}}}};
  PhoneListTable copy = table;
  ASSERT_NE(copy.Find("a"), nullptr);
  EXPECT_TRUE(copy.Find("a")->entries.empty());
  EXPECT_EQ(copy.Find("c"), nullptr);
}

// ---- User services ----

// An answer as a server indents it: white space between all elements.
const char kIndentedServices[] = R"(
    <userService>
      <name>Do Not Disturb</name>
      <status enabled="true"/>
      <dndService>
        <useRingSplash>
          <status ENABLED="TRUE"/>
        </useRingSplash>
      </dndService>
    </userService>
    <userService>
      <name>Call Forwarding Always</name>
      <status enabled="false"/>
      <cfaService>
        <forwardToNumber>5551234</forwardToNumber>
        <useRingSplash>
          <status enabled="true"/>
        </useRingSplash>
      </cfaService>
    </userService>
    <userService>
      <name>Call Forwarding No Answer</name>
      <STATUS enabled="True"/>
      <CFNAService>
        <forwardToNumber>5559</forwardToNumber>
        <numberOfRings> 5</numberOfRings>
      </CFNAService>
    </userService>
    <userService>
      <name>Remote Office</name>
      <status enabled="yes"/>
      <remoteOfficeService><telephone>+1 555 0100</telephone></remoteOfficeService>
    </userService>
    <userService>
      <name>Call Forwarding Busy</name>
      <status enabled="true"/>
      <cfbService><forwardToNumber>5550</forwardToNumber></cfbService>
    </userService>
    <userService>
      <name>Call Waiting</name>
      <status enabled="true"/>
    </userService>
    <userService>
      <name></name>
    </userService>
    <userService>
      <status enabled="true"/>
      <name>Not first</name>
    </userService>
)";

// The text has eight userService elements and six are kept. The one with an empty name is dropped,
// and so is the last, whose name does not come first. The others keep document order, which is why
// the checks below can go by index.
TEST(UserServiceReader, IndentedAnswerKeepsEveryServiceAndFlag) {
  COSSResponseGetUserService m;
  m.SetValues(m.LoadXML(Answer("getUserService", kIndentedServices)));
  ASSERT_EQ(m.userServices.Count(), 6u);

  // The display name selects the class that is built. The pointer form of dynamic_cast gives null
  // on a wrong class, which ASSERT_NE reports before the pointer is used.
  const auto* dnd = dynamic_cast<const CDNDService*>(&m.userServices.At(0));
  ASSERT_NE(dnd, nullptr);
  EXPECT_EQ(dnd->name, "Do Not Disturb");
  EXPECT_TRUE(dnd->enabled);
  // This flag was sent as ENABLED="TRUE", so neither the attribute's name nor its value depends on
  // case.
  EXPECT_TRUE(dnd->useRingSplash);

  const auto* cfa = dynamic_cast<const CCFAService*>(&m.userServices.At(1));
  ASSERT_NE(cfa, nullptr);
  // Two status elements belong to this service: its own says false, and the one nested in
  // useRingSplash says true. Opposite values show that the nested flag does not overwrite the
  // outer one.
  EXPECT_FALSE(cfa->enabled);
  EXPECT_TRUE(cfa->useRingSplash);
  EXPECT_EQ(cfa->forwardToNumber, "5551234");

  const auto* cfna = dynamic_cast<const CCFNAService*>(&m.userServices.At(2));
  ASSERT_NE(cfna, nullptr);
  // The status and settings elements are matched without regard to case too; here they arrive as
  // STATUS and CFNAService.
  EXPECT_TRUE(cfna->enabled);
  // The number was sent as " 5", and the leading blank does not spoil the conversion.
  EXPECT_EQ(cfna->numberOfRings, 5);
  EXPECT_EQ(cfna->forwardToNumber, "5559");

  const auto* ro = dynamic_cast<const CROService*>(&m.userServices.At(3));
  ASSERT_NE(ro, nullptr);
  // Only a form of the word true switches a service on here; "yes" counts as off.
  EXPECT_FALSE(ro->enabled);
  EXPECT_EQ(ro->telephone, "+1 555 0100");

  const auto* cfb = dynamic_cast<const CCFBService*>(&m.userServices.At(4));
  ASSERT_NE(cfb, nullptr);
  EXPECT_TRUE(cfb->enabled);
  EXPECT_EQ(cfb->forwardToNumber, "5550");

  // A named service without a settings class of its own is still kept, under its name, so the
  // caller sees that the server listed it.
  const auto* waiting = dynamic_cast<const CUnimplementedService*>(&m.userServices.At(5));
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->name, "Call Waiting");
}

// Absent or unusable settings never drop the service. No status gives false, a missing number
// gives an empty string, "many" converts to 0, and a useRingSplash without a status inside leaves
// the flag off.
TEST(UserServiceReader, MissingSettingsLeaveDefaults) {
  COSSResponseGetUserService m;
  m.LoadXML(Answer("getUserService", "<userService><name>Call Forwarding No Answer</name>"
                                     "<cfnaService><numberOfRings>many</numberOfRings></cfnaService></userService>"
                                     "<userService><name>Do Not Disturb</name><dndService><useRingSplash/>"
                                     "</dndService></userService>"));
  ASSERT_EQ(m.userServices.Count(), 2u);
  // The reference form of dynamic_cast throws on a wrong class, so a mismatch fails the test
  // without a separate null check.
  const auto& cfna = dynamic_cast<const CCFNAService&>(m.userServices.At(0));
  EXPECT_FALSE(cfna.enabled);
  EXPECT_EQ(cfna.numberOfRings, 0);
  EXPECT_EQ(cfna.forwardToNumber, "");
  const auto& dnd = dynamic_cast<const CDNDService&>(m.userServices.At(1));
  EXPECT_FALSE(dnd.useRingSplash);
}

// ---- Hostile input ----

std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Provisioning answers that an unguarded parser would read, with the attack
// inside them.
std::string ExternalEntityAnswer() {
  char cwd[4096];
  // An empty text would be refused for the wrong reason. HostileInput therefore asserts that the
  // made text is not empty, and a failed getcwd shows up there.
  if (getcwd(cwd, sizeof cwd) == nullptr) return {};
  const std::string path = std::string(cwd) + "/secret.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file. The entity's target thus exists with its content before the document is parsed.
  std::ofstream(path) << "SECRET-MARKER";
  // An XML declaration may stand only at the very start of a document, so the 39 characters of
  // declaration and line break are cut off before the DOCTYPE goes in front.
  return "<!DOCTYPE KestrovaDocument [<!ENTITY e SYSTEM \"file://" + path + "\">]>" +
         Answer("getUserList", "<user><userId>&e;</userId></user>").substr(39);
}

std::string EntityBombAnswer() {
  std::string dtd = "<!DOCTYPE KestrovaDocument [<!ENTITY e0 \"lol\">";
  // Entity e1 stands for ten times e0, e2 for ten times e1, and so on up to e9. The one reference
  // to e9 would grow to 10^9 copies of "lol", three billion characters, from a DTD of about 540.
  for (int i = 1; i < 10; ++i) {
    dtd += "<!ENTITY e" + std::to_string(i) + " \"" + Repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
  }
  return dtd + "]>" + Answer("getUserList", "<user><userId>&e9;</userId></user>").substr(39);
}

// Opening and closing tags balance, so the text is well-formed and only its depth makes it
// unusual. It is 100000 * (6 + 7) = 1.3 million characters long before the envelope is added.
std::string DeepAnswer() {
  return Answer("getUserList", Repeat("<user>", 100000) + Repeat("</user>", 100000));
}

// The root's closing tag has 19 characters, so cutting 20 also takes the last bracket of the
// command's closing tag. The user record is complete by then, and the test requires that it is
// given up all the same.
std::string TruncatedAnswer() {
  const std::string full = Answer("getUserList", "<user><userId>u1</userId></user>");
  return full.substr(0, full.size() - 20);
}

// Both tests below run through this table, so a new row is covered by each. It holds functions
// instead of texts, so the large documents and the file on disk are made only when a test asks for
// them.
const struct {
  const char* name;
  std::string (*make)();
} kHostile[] = {
    {"external entity", ExternalEntityAnswer},
    {"entity bomb", EntityBombAnswer},
    {"100000 deep", DeepAnswer},
    {"truncated", TruncatedAnswer},
};

TEST(HostileInput, IsNotReadAtAll) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    COSSResponseGetUserList m;
    const std::string text = c.make();
    ASSERT_FALSE(text.empty());
    // Applying the outcome of a refused document has to be harmless: there are no pairs, so no
    // field changes and the checks below see the message as constructed.
    m.SetValues(m.LoadXML(text));
    EXPECT_TRUE(m.pairs.empty());
    EXPECT_TRUE(m.users.empty());
    EXPECT_FALSE(m.hasResult);
    EXPECT_EQ(m.ParseCommandType(), kCodeGetUserList);  // its own name, untouched
  }
}

// The memory limit applies to a process, so each document is parsed in a child that EXPECT_EXIT
// starts and that ends itself. The suffix DeathTest makes GoogleTest run this suite ahead of the
// ordinary ones.
TEST(HostileInputDeathTest, IsRejectedInBoundedMemory) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    const std::string text = c.make();
    // Unguarded, the bomb expands to gigabytes and the deep answer builds a
    // tree of tens of megabytes; refused, each costs about a megabyte.
    std::unique_ptr<COSSResponseGetUserList> message;
    // The message is created and parsed inside the child, so the parent's pointer stays null. The
    // test passes only if the child exits with code 0 and its error output contains passed=1; a
    // crash or a kill by signal fails it.
    EXPECT_EXIT(platform::testing::RunBoundedAndExit(
                    [&] { message = std::make_unique<COSSResponseGetUserList>(); },
                    [&] { return message->LoadXML(text).empty(); }, 16 * 1024),
                ::testing::ExitedWithCode(0), "passed=1");
  }
}

}  // namespace
