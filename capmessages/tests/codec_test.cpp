// The CAP document codec: recognition of the command word, the pairs of a
// received document, the exact documents the client sends, and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <xercesc/dom/DOMElement.hpp>

#include "capmessages/login_messages.h"
#include "capmessages/session_messages.h"
#include "testing/bounded.h"
#include "xerces/xerces.h"

namespace capmessages {
namespace {

// Pins the codec from both ends: documents go in through LoadXML, which fills a flat list of name
// and value pairs, and come out of ToXML as exact text. LoadXML has to come first when reading;
// ParseCommandType then finds the command code in the pairs, and SetValues copies the pairs into
// the fields of a message class. Writing uses the fields alone and leaves the pairs as they are. A
// document that fails to parse gives an empty list and code 0, while a field that XML cannot hold
// makes ToXML throw.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A received document of the given command around the given user element.
std::string Received(const std::string& command, const std::string& user = "<user/>") {
  // Ends with a newline, unlike Sent, so the reading tests also cover white space after the root
  // element.
  return std::string(kDeclaration) + "<KestrovaDocument protocol=\"CAP\" version=\"13.0\"><command commandType=\"" +
         command + "\"><commandData>" + user + "</commandData></command></KestrovaDocument>\n";
}

// What the client writes: the frame around the given user element.
std::string Sent(const std::string& command, const std::string& user) {
  // The writer tests compare whole strings, so one extra byte in ToXML's output, such as a final
  // newline, fails them.
  return std::string(kDeclaration) + "<KestrovaDocument protocol=\"CAP\" version=\"13.0\"><command commandType=\"" +
         command + "\"><commandData>" + user + "</commandData></command></KestrovaDocument>";
}

// Gives 0 both for text that does not parse and for a command word that is not known, so 0 alone
// does not tell the two apart.
int CodeOf(const std::string& text) {
  CProxyMessage message;
  message.LoadXML(text);
  return message.ParseCommandType();
}

std::string Repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// --- Recognition

TEST(CapRecognition, EveryCommandWordHasItsCode) {
  // The codes are written as numbers, so a change to what ParseCommandType returns shows up here
  // even if the named constants change with it.
  const struct {
    const char* word;
    int code;
  } cases[] = {
      {"registerAuthentication", 1},
      {"responseAuthentication", 2},
      {"registerRequest", 3},
      {"registerResponse", 4},
      {"acknowledgement", 5},
      {"unRegister", 6},
      {"sessionUpdate", 7},
      {"profileUpdate", 8},
      {"callUpdate", 9},
      {"callAction", 10},
      {"callControlInfo", 11},
      {"infoRequest", 12},
      {"infoResponse", 13},
      // The keep-alive probe is never received, so it has no code.
      {"serverStatusRequest", 0},
      // Exact case only.
      {"CallUpdate", 0},
      {"callupdate", 0},
      {"", 0},
      {"callUpdate ", 0},
  };
  // The quotes in the failure text make the empty word and the trailing space visible.
  for (const auto& c : cases) {
    EXPECT_EQ(CodeOf(Received(c.word)), c.code) << '"' << c.word << '"';
  }
}

TEST(CapRecognition, CodesOfTheClassesMatchTheCommandTypes) {
  EXPECT_EQ(kCodeInfoRequest, 12);
  EXPECT_EQ(CodeOf(Received("callUpdate")), cmd_exec_callUpdate);
  EXPECT_EQ(CodeOf(Received("registerResponse")), cmd_exec_registerResponse);
}

// A pair holds just a name and a value, so ParseCommandType cannot tell an attribute from an
// element. It takes the first pair named commandType and stops there, which is why bogus gives 0
// although a valid word follows.
TEST(CapRecognition, TheFirstCommandTypeInDocumentOrderDecides) {
  EXPECT_EQ(CodeOf("<KestrovaDocument><command commandType=\"callUpdate\"/>"
                   "<command commandType=\"sessionUpdate\"/></KestrovaDocument>"),
            cmd_exec_callUpdate);
  // An element named commandType counts as well, in document order.
  EXPECT_EQ(CodeOf("<KestrovaDocument><commandType>unRegister</commandType>"
                   "<command commandType=\"callUpdate\"/></KestrovaDocument>"),
            cmd_exec_unRegister);
  // The first one wins even when it is not a command word.
  EXPECT_EQ(CodeOf("<KestrovaDocument><command commandType=\"bogus\"/>"
                   "<command commandType=\"callUpdate\"/></KestrovaDocument>"),
            0);
}

TEST(CapRecognition, NoCommandOrNoDocumentGivesZero) {
  EXPECT_EQ(CodeOf("<KestrovaDocument protocol=\"CAP\" version=\"13.0\"/>"), 0);
  EXPECT_EQ(CodeOf(""), 0);
  EXPECT_EQ(CodeOf("callUpdate"), 0);
}

// --- Reader

TEST(CapReader, YieldsAttributesAndLeafElementsInDocumentOrder) {
  CProxyMessage message;
  // The root, command, user and outer start with a child element and so give no pair. Attributes
  // come before the text of their element, which puts a ahead of inner. The empty element does
  // give a pair, so a reader can tell it from an absent one.
  const NameValueList& pairs = message.LoadXML(
      Received("responseAuthentication",
               "<user userType=\"CallClient\"><id>agent7</id><nonce>12345</nonce><algorithm>MD5</algorithm>"
               "<empty/><outer><inner a=\"1\">x</inner></outer><!-- note --></user>"));
  const NameValueList expected = {
      {"protocol", "CAP"},
      {"version", "13.0"},
      {"commandType", "responseAuthentication"},
      {"userType", "CallClient"},
      {"id", "agent7"},
      {"nonce", "12345"},
      {"algorithm", "MD5"},
      {"empty", ""},
      {"a", "1"},
      {"inner", "x"},
  };
  EXPECT_EQ(pairs, expected);
  // LoadXML returns a reference to the member and not a copy, so a held reference shows the next
  // document after another LoadXML.
  EXPECT_EQ(&pairs, &message.pairs);
}

// The first child decides the value. For r that is the line break and two spaces before
// conference; x starts with a comment, so it gives no pair although text follows. Code that reads
// pairs must expect white-space values for container elements.
TEST(CapReader, ElementsWithChildrenYieldTheirWhitespaceOrNothing) {
  CProxyMessage message;
  message.LoadXML(
      "<r>\n  <conference>\n    <conferenceState>Held</conferenceState>\n  </conference>"
      "<x><!-- c -->text</x></r>");
  const NameValueList expected = {
      {"r", "\n  "},
      {"conference", "\n    "},
      {"conferenceState", "Held"},
  };
  EXPECT_EQ(message.pairs, expected);
}

TEST(CapReader, ValuesComeBackUnescaped) {
  CProxyMessage message;
  message.LoadXML("<r n=\"a&amp;b&lt;c&quot;\"><v>x &lt;y&gt; &amp; caf\xC3\xA9 &#x263A;</v></r>");
  // Values are held as UTF-8: the reference to U+263A becomes the three bytes E2 98 BA.
  const NameValueList expected = {{"n", "a&b<c\""}, {"v", "x <y> & caf\xC3\xA9 \xE2\x98\xBA"}};
  EXPECT_EQ(message.pairs, expected);
}

// LoadXML replaces the pairs alone. Until SetValues runs again, the code comes from the new
// document while callId and commandWord still belong to the old one, so an object used for a
// second document needs both calls.
TEST(CapReader, AnotherParseReplacesThePairsButNotTheFields) {
  CCallUpdate message;
  message.LoadXML(Received("callUpdate", "<user><callId>c1</callId></user>"));
  message.SetValues(message.pairs);
  message.LoadXML(Received("sessionUpdate"));
  EXPECT_EQ(message.ParseCommandType(), cmd_exec_sessionUpdate);
  EXPECT_EQ(message.callId, "c1");
  EXPECT_EQ(message.commandWord, "callUpdate");
}

TEST(CapReader, TheWalkCountsEveryNodeOfTheTree) {
  auto parsed = platform::xerces::ParseDocument("<a x=\"1\"><b>t</b><c/><!-- d --></a>");
  ASSERT_NE(parsed, nullptr);
  CProxyMessage message;
  // a, b, the text of b, c and the comment; attributes are not nodes of the tree.
  EXPECT_EQ(message.GetChildElements(parsed->Root()), 5);
  EXPECT_EQ(message.GetChildElements(nullptr), 0);
}

// --- Hostile and broken input: no pairs at all, and no exception.

struct Hostile {
  // Shown by SCOPED_TRACE, so a failure in the loops below names its document.
  const char* name;
  std::string text;
};

// The entity points at a local file and is used in the text of user. The whole document has to be
// refused: dropping the entity but keeping the command would still leave pairs and fail the test.
std::string ExternalEntity() {
  return "<!DOCTYPE KestrovaDocument [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<KestrovaDocument><command commandType=\"callUpdate\"><commandData><user>&e;</user>"
         "</commandData></command></KestrovaDocument>";
}

// Each of e1 to e9 holds ten references to the one before, so e9 stands for 10^9 copies of three
// letters, about 3 GB, from a text of under a kilobyte.
std::string EntityBomb() {
  std::string doc = "<!DOCTYPE KestrovaDocument [<!ENTITY e0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " \"" + Repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
  }
  return doc + "]><KestrovaDocument><command commandType=\"callUpdate\">&e9;</command></KestrovaDocument>";
}

// This is well-formed, so it takes a limit on depth or size to refuse it, not a syntax error.
std::string DeepNesting() {
  return "<KestrovaDocument><command commandType=\"callUpdate\">" + Repeat("<a>", 100000) + Repeat("</a>", 100000) +
         "</command></KestrovaDocument>";
}

std::string Truncated() {
  const std::string whole = Received("callUpdate", "<user userUid=\"u1\"><callId>c1</callId></user>");
  // The 30 characters are the end tags of command (10) and of the root (19) plus the newline. The
  // text stops right after a complete tag with two elements still open, and what was read up to
  // there must be thrown away.
  return whole.substr(0, whole.size() - 30);
}

std::vector<Hostile> HostileDocuments() {
  return {
      {"external entity", ExternalEntity()},
      {"entity bomb", EntityBomb()},
      {"100000 deep", DeepNesting()},
      {"truncated", Truncated()},
      {"junk after the document", Received("callUpdate") + "<x/>"},
      {"not XML", "callUpdate"},
  };
}

TEST(CapReader, HostileOrBrokenDocumentsYieldNoPairs) {
  for (const Hostile& hostile : HostileDocuments()) {
    SCOPED_TRACE(hostile.name);
    CProxyMessage message;
    // Put in first to prove that a failed parse also clears what was there before.
    message.pairs.push_back({"stale", "pair"});
    EXPECT_TRUE(message.LoadXML(hostile.text).empty());
    EXPECT_EQ(message.ParseCommandType(), 0);
  }
}

// EXPECT_EXIT runs its statement in a child process, so a document that uses up the memory brings
// down the child and not the test run. The child must exit with 0 and print passed=1 to stderr.
TEST(CapReaderDeathTest, HostileDocumentsAreRejectedInBoundedMemory) {
  // Unbounded, the bomb expands to gigabytes and the deep document builds a
  // tree of some 60 MB.
  constexpr long kLimitKb = 16 * 1024;
  for (const Hostile& hostile : HostileDocuments()) {
    SCOPED_TRACE(hostile.name);
    EXPECT_EXIT(platform::testing::RunBoundedAndExit([] { InitializeXMLLibrary(); },
                                                     [&] {
                                                       CProxyMessage message;
                                                       // Returned as a single bool because failed EXPECT
                                                       // checks inside the child would not be counted in
                                                       // the parent.
                                                       return message.LoadXML(hostile.text).empty() &&
                                                              message.ParseCommandType() == 0;
                                                     },
                                                     kLimitKb),
                ::testing::ExitedWithCode(0), "passed=1");
  }
}

// --- Writer: the exact documents the client sends.

TEST(CapWriter, RegisterAuthentication) {
  CRegisterAuthentication message;
  // With no field set the frame is still complete: the attribute and both child elements are
  // written empty, not left out.
  EXPECT_EQ(message.ToXML(), Sent("registerAuthentication", "<user userType=\"\"><id/><applicationId/></user>"));
  message.SetUserType("CallClient");
  message.SetId("agent7");
  message.SetApplicationId("HelmdeckClient");
  EXPECT_EQ(message.ToXML(), Sent("registerAuthentication",
                                  "<user userType=\"CallClient\"><id>agent7</id>"
                                  "<applicationId>HelmdeckClient</applicationId></user>"));
}

// The password is set last but written between id and applicationId: the writer's order counts,
// not that of the calls.
TEST(CapWriter, RegisterRequest) {
  CRegisterRequest message;
  message.SetUserType("CallClient");
  message.SetId("agent7");
  message.SetApplicationId("HelmdeckClient");
  message.securePassword = "9fbe2ffdb6bf8ba1";
  EXPECT_EQ(message.ToXML(), Sent("registerRequest",
                                  "<user userType=\"CallClient\"><id>agent7</id>"
                                  "<securePassword>9fbe2ffdb6bf8ba1</securePassword>"
                                  "<applicationId>HelmdeckClient</applicationId></user>"));
}

// Here id is an attribute of user, where the login requests write it as a child element. The
// fields message, failure and failureCause can be filled but do not reach the document.
TEST(CapWriter, AcknowledgementNamesTheMessageAndCarriesTheIdAsAnAttribute) {
  CAcknowledgement message;
  message.SetUserType("CallClient");
  message.SetId("agent7");
  message.SetApplicationId("HelmdeckClient");
  message.userUid = "uid-1";
  message.messageName = "registerResponse";
  message.message = "not written";
  message.failure = "not written";
  message.failureCause = "not written";
  EXPECT_EQ(message.ToXML(), Sent("acknowledgement",
                                  "<user id=\"agent7\" userType=\"CallClient\" userUid=\"uid-1\">"
                                  "<message messageName=\"registerResponse\"/>"
                                  "<applicationId>HelmdeckClient</applicationId></user>"));
}

TEST(CapWriter, UnRegister) {
  CUnRegister message;
  message.userType = "CallClient";
  message.userUid = "uid-1";
  message.userLogoutReason = "ClientLogout";
  message.applicationId = "HelmdeckClient";
  EXPECT_EQ(message.ToXML(), Sent("unRegister",
                                  "<user userLogoutReason=\"ClientLogout\" userType=\"CallClient\" userUid=\"uid-1\">"
                                  "<applicationId>HelmdeckClient</applicationId></user>"));
}

// The parameters form a list and not a map, so both values named Number are kept.
TEST(CapWriter, CallActionWithParametersInTheOrderAdded) {
  CCallAction message;
  message.userType = "CallClient";
  message.userUid = "uid-1";
  message.actionType = "Dial";
  message.actionParams = {{"Number", "5551234"}, {"CallId", "c1"}, {"Number", "5559876"}};
  EXPECT_EQ(message.ToXML(), Sent("callAction",
                                  "<user userType=\"CallClient\" userUid=\"uid-1\"><action actionType=\"Dial\">"
                                  "<actionParam actionParamName=\"Number\">5551234</actionParam>"
                                  "<actionParam actionParamName=\"CallId\">c1</actionParam>"
                                  "<actionParam actionParamName=\"Number\">5559876</actionParam>"
                                  "</action></user>"));
}

TEST(CapWriter, CallActionWithoutParametersWritesAnEmptyAction) {
  CCallAction message;
  message.userType = "CallClient";
  message.userUid = "uid-1";
  message.actionType = "Release";
  EXPECT_EQ(message.ToXML(), Sent("callAction",
                                  "<user userType=\"CallClient\" userUid=\"uid-1\">"
                                  "<action actionType=\"Release\"/></user>"));
}

TEST(CapWriter, ServerStatusRequest) {
  CSeverStatusRequest message;
  message.userType = "CallClient";
  message.userUid = "uid-1";
  EXPECT_EQ(message.ToXML(), Sent("serverStatusRequest", "<user userType=\"CallClient\" userUid=\"uid-1\"/>"));
}

// The update classes, the call control class and the base class return an empty string instead of
// throwing, so a caller has to check for empty text before sending.
TEST(CapWriter, TheLoginAnswersShareTheFirstWriterAndServerMessagesWriteNothing) {
  CResponseAuthentication response;
  response.SetId("agent7");
  EXPECT_EQ(response.ToXML(),
            Sent("responseAuthentication", "<user userType=\"\"><id>agent7</id><applicationId/></user>"));
  EXPECT_EQ(CSessionUpdate().ToXML(), "");
  EXPECT_EQ(CProfileUpdate().ToXML(), "");
  EXPECT_EQ(CCallUpdate().ToXML(), "");
  EXPECT_EQ(CCallControlInfo().ToXML(), "");
  EXPECT_EQ(CProxyMessage().ToXML(), "");
}

// SetValues keeps the protocol and version it was given and the getters return them, but ToXML
// uses neither.
TEST(CapWriter, AParsedMessageStillWritesCapAndItsVersionConstant) {
  CRegisterResponse message;
  message.LoadXML(
      "<KestrovaDocument protocol=\"XYZ\" version=\"99.1\">"
      "<command commandType=\"registerResponse\"/></KestrovaDocument>");
  message.SetValues(message.pairs);
  EXPECT_EQ(message.GetVersion(), "99.1");
  EXPECT_EQ(message.GetProtocol(), "XYZ");
  const std::string text = message.ToXML();
  EXPECT_NE(text.find("<KestrovaDocument protocol=\"CAP\" version=\"13.0\">"), std::string::npos) << text;
}

// The value tries to close user and open a second one. It also holds an ampersand that is already
// escaped; that it comes back letter for letter shows that escaping and unescaping each happen
// once.
TEST(CapWriter, FieldValuesCannotInjectMarkupAndReadBackUnchanged) {
  const std::string hostile = "x\"/><user userType=\"AttendantConsole\"><id>evil</id></user><a b=\"&amp;";
  CRegisterAuthentication message;
  message.SetUserType(hostile);
  message.SetId(hostile);
  message.SetApplicationId("a<b>&c");
  const std::string text = message.ToXML();
  EXPECT_EQ(text.find("<id>evil"), std::string::npos) << text;

  // Read back through a different class: SetValues goes by pair names and does not need the
  // document's command to match its own.
  CResponseAuthentication parsed;
  parsed.LoadXML(text);
  parsed.SetValues(parsed.pairs);
  EXPECT_EQ(parsed.userType, hostile);
  EXPECT_EQ(parsed.id, hostile);
  EXPECT_EQ(parsed.applicationId, "a<b>&c");
}

// XML 1.0 has no way to write NUL or control characters such as 01, not even escaped, so the write
// has to fail.
TEST(CapWriter, ATextXmlCannotCarryFailsTheWrite) {
  // The writers shared with the login answers and the keep-alive report one
  // failure text; the others pass the XML library's error on.
  CRegisterAuthentication authentication;
  authentication.SetId("a\x01");
  try {
    authentication.ToXML();
    // Without this line a ToXML that returns normally would let the test pass.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unknown error occured while converting the object to XML");
  }
  CSeverStatusRequest status;
  // The explicit length keeps the NUL; from the literal alone the string would end after u.
  status.userUid = std::string("u\0", 2);
  EXPECT_THROW(status.ToXML(), std::runtime_error);

  CRegisterRequest request;
  request.securePassword = "\x02";
  EXPECT_THROW(request.ToXML(), platform::xerces::XmlError);
  CCallAction action;
  action.actionParams = {{"Number", "\x1B"}};
  EXPECT_THROW(action.ToXML(), platform::xerces::XmlError);
}

// ToXML builds the document afresh from the fields, so a second call does not add to the first.
TEST(CapWriter, WritingTwiceGivesTheSameTextAndChangesNothing) {
  CUnRegister message;
  message.userUid = "uid-1";
  const std::string first = message.ToXML();
  EXPECT_EQ(message.ToXML(), first);
  EXPECT_TRUE(message.pairs.empty());
}

}  // namespace
}  // namespace capmessages
