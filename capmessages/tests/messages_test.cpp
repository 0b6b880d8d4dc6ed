// The message classes: their identity, the pairs each takes from a parsed
// document, and their hold on the XML library.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "capmessages/login_messages.h"
#include "capmessages/session_messages.h"
#include "xerces/xerces.h"

namespace capmessages {
namespace {

// The command and user texts are pasted in unescaped, so a caller must pass well-formed XML and
// escape any markup characters in its values. The user element is required here, which keeps the
// attributes and child elements that each test depends on visible in the test itself.
std::string Received(const std::string& command, const std::string& user) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KestrovaDocument protocol=\"CAP\" version=\"13.0\">"
         "<command commandType=\"" +
         command + "\"><commandData>" + user + "</commandData></command></KestrovaDocument>\n";
}

// Parses text into message and applies its pairs, as the factory does.
template <class Message>
void Apply(Message& message, const std::string& text) {
  // LoadXML has to come first because it fills message.pairs, the list that SetValues then reads.
  // The pairs stay in the message afterwards, so a test can apply the same document again without
  // parsing it twice.
  message.LoadXML(text);
  message.SetValues(message.pairs);
}

// Checks the fixed identity of each concrete message on a freshly constructed object, before any
// document is loaded. A reply number names the command that answers this one, and 0 stands where
// there is none: 2 is answered by 3, 3 by 4 and 4 by 5, where the chain ends. The reply 13 of
// serverStatusRequest belongs to no class in the table.
TEST(CapMessages, CommandWordsAndNumbers) {
  // The rows hold base class pointers so that different message types fit one table, and the
  // expectations therefore go through the CProxyMessage interface. A new message class needs its
  // own row here to be covered.
  const struct {
    std::unique_ptr<CProxyMessage> message;
    const char* word;
    int command;
    int reply;
  } cases[] = {
      {std::make_unique<CRegisterAuthentication>(), "registerAuthentication", 1, 0},
      {std::make_unique<CResponseAuthentication>(), "responseAuthentication", 2, 3},
      {std::make_unique<CRegisterRequest>(), "registerRequest", 3, 4},
      {std::make_unique<CRegisterResponse>(), "registerResponse", 4, 5},
      {std::make_unique<CAcknowledgement>(), "acknowledgement", 5, 0},
      {std::make_unique<CUnRegister>(), "unRegister", 6, 0},
      {std::make_unique<CSessionUpdate>(), "sessionUpdate", 7, 0},
      {std::make_unique<CProfileUpdate>(), "profileUpdate", 8, 0},
      {std::make_unique<CCallUpdate>(), "callUpdate", 9, 0},
      {std::make_unique<CCallAction>(), "callAction", 10, 0},
      {std::make_unique<CCallControlInfo>(), "callControlInfo", 11, 0},
      {std::make_unique<CSeverStatusRequest>(), "serverStatusRequest", 12, 13},
  };
  // The row must be taken by reference, since its unique_ptr member makes it impossible to copy.
  for (const auto& c : cases) {
    // The rows share the same expectation lines, so the command word is added to the failure
    // output to show which row failed.
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.message->GetCommandType(), c.word);
    EXPECT_EQ(c.message->commandNumber, c.command);
    EXPECT_EQ(c.message->replyNumber, c.reply);
    EXPECT_EQ(c.message->GetProtocol(), "CAP");
    EXPECT_EQ(c.message->GetVersion(), "13.0");
    // encodingName is a C string, so EXPECT_STREQ compares its characters where EXPECT_EQ would
    // compare addresses. The comparison is case-sensitive: the messages carry utf-8 in lower case,
    // while the test documents declare UTF-8.
    EXPECT_STREQ(c.message->encodingName, "utf-8");
  }
}

TEST(CapMessages, EveryMessageHoldsTheXmlLibraryWhileItLives) {
  // The count is shared by the whole process, so the test compares against the value found at the
  // start and does not assume that it is zero.
  const long before = platform::xerces::HoldCount();
  {
    // The inner block ends the lives of both messages before the last expectation. With a starting
    // count of 0, the count goes to 2 inside the block and back to 0 after it.
    CCallUpdate update;
    CRegisterRequest request;
    EXPECT_TRUE(update.holdsLibrary);
    EXPECT_EQ(platform::xerces::HoldCount(), before + 2);
  }
  EXPECT_EQ(platform::xerces::HoldCount(), before);
}

// SetValue reports whether it knows the name and stores the value only if it does. The base is
// created directly here, so the results owe nothing to a derived class.
TEST(CapMessages, TheBaseKnowsTheThreeDocumentWordsExactly) {
  CProxyMessage message;
  EXPECT_TRUE(message.SetValue({"protocol", "P"}));
  EXPECT_TRUE(message.SetValue({"version", "V"}));
  EXPECT_TRUE(message.SetValue({"commandType", "C"}));
  // A name that differs only in its first letter is refused, and the later check that the protocol
  // is still P shows that the refused pair changed nothing.
  EXPECT_FALSE(message.SetValue({"Protocol", "x"}));
  EXPECT_FALSE(message.SetValue({"userType", "x"}));
  EXPECT_EQ(message.GetProtocol(), "P");
  EXPECT_EQ(message.GetVersion(), "V");
  EXPECT_EQ(message.GetCommandType(), "C");
  // The base applies no list, and its text getters are empty.
  message.SetValues({{"protocol", "Q"}});
  // The list offered Q under a name that SetValue accepts, yet P remains. A derived class that
  // wants its pairs applied must therefore supply its own SetValues.
  EXPECT_EQ(message.protocol, "P");
  EXPECT_EQ(message.GetUserType(), "");
  EXPECT_EQ(message.GetNonce(), "");
}

TEST(CapMessages, ResponseAuthenticationKeepsNonceAndFailureCause) {
  CResponseAuthentication message;
  // The user type arrives as an attribute and the other values as child elements. Both end up as
  // name and value pairs, so the message does not distinguish between them.
  Apply(message, Received("responseAuthentication",
                          "<user userType=\"CallClient\"><id>agent7</id><nonce>1700000000123</nonce>"
                          "<algorithm>MD5</algorithm><failureCause>UnknownID</failureCause></user>"));
  EXPECT_EQ(message.GetUserType(), "CallClient");
  EXPECT_EQ(message.GetId(), "agent7");
  EXPECT_EQ(message.GetNonce(), "1700000000123");
  EXPECT_EQ(message.GetAlgorithm(), "MD5");
  EXPECT_EQ(message.GetFailureCause(), "UnknownID");
}

// Pairs are applied in document order and a later one replaces an earlier one. The attributes of
// an element come before its children, so userUid is first set to first and then to second.
TEST(CapMessages, RegisterResponseKeepsTheLastOfARepeatedName) {
  CRegisterResponse message;
  Apply(message, Received("registerResponse",
                          "<user userType=\"CallClient\" userUid=\"first\"><userUid>second</userUid>"
                          "<numMonitoredUsers>2</numMonitoredUsers><callDetailsEnabled>true</callDetailsEnabled>"
                          "</user>"));
  EXPECT_EQ(message.GetUserUid(), "second");
  EXPECT_EQ(message.GetNumMonitoredUsers(), "2");
  EXPECT_EQ(message.GetCallDetailsEnabled(), "true");
  // The document has no failureCause, and a field that no pair names stays empty. An empty result
  // therefore does not tell a missing element from an empty one.
  EXPECT_EQ(message.GetFailureCause(), "");
}

TEST(CapMessages, AnEmptyElementOverwritesAnEarlierValue) {
  CResponseAuthentication message;
  // The empty nonce element still produces a pair, with an empty value. It is applied after the
  // attribute, so the field goes from 123 to empty; if empty elements were skipped, 123 would
  // survive.
  Apply(message, Received("responseAuthentication", "<user nonce=\"123\"><nonce/></user>"));
  EXPECT_EQ(message.nonce, "");
}

TEST(CapMessages, AcknowledgementTakesItsFields) {
  CAcknowledgement message;
  // The message element supplies two fields at once: its text m goes to the field message and its
  // attribute to messageName.
  Apply(message, Received("acknowledgement",
                          "<user userUid=\"u\" id=\"a\"><message messageName=\"registerResponse\">m</message>"
                          "<failure>f</failure><failureCause>c</failureCause></user>"));
  EXPECT_EQ(message.userUid, "u");
  EXPECT_EQ(message.id, "a");
  EXPECT_EQ(message.message, "m");
  EXPECT_EQ(message.messageName, "registerResponse");
  EXPECT_EQ(message.failure, "f");
  EXPECT_EQ(message.failureCause, "c");
}

TEST(CapMessages, MessagesOnlyTheClientSendsApplyNothing) {
  // One document serves all four classes. It carries names that they have fields for, so a field
  // left empty shows that the pair was ignored, not that it was absent.
  const std::string text = Received("registerRequest",
                                    "<user userType=\"CallClient\" userUid=\"u\"><id>a</id>"
                                    "<securePassword>p</securePassword><actionType>Dial</actionType></user>");
  CRegisterAuthentication authentication;
  Apply(authentication, text);
  EXPECT_EQ(authentication.userType, "");
  EXPECT_EQ(authentication.id, "");
  // The document's command type is registerRequest, so the unchanged word shows that not even the
  // document's own attributes are applied.
  EXPECT_EQ(authentication.commandWord, "registerAuthentication");

  CRegisterRequest request;
  Apply(request, text);
  EXPECT_EQ(request.securePassword, "");

  CSeverStatusRequest status;
  Apply(status, text);
  EXPECT_EQ(status.userUid, "");
  EXPECT_EQ(status.userType, "");

  CCallAction action;
  Apply(action, text);
  EXPECT_EQ(action.userUid, "");
  EXPECT_EQ(action.actionType, "");
  // CCallAction differs from the login classes: applying a list is silently ignored, but setting a
  // single pair throws. The explicit try block lets the test check the exception text as well as
  // its type, and ADD_FAILURE covers the case where nothing is thrown.
  try {
    action.SetValue({"userUid", "u"});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not implemented");
  }

  // Their own SetValue still knows their names (the login classes').
  EXPECT_TRUE(request.SetValue({"securePassword", "p"}));
  EXPECT_TRUE(request.SetValue({"id", "a"}));
  EXPECT_EQ(request.securePassword, "p");
}

TEST(CapMessages, UnRegisterTakesItsFields) {
  CUnRegister message;
  Apply(message, Received("unRegister",
                          "<user userType=\"CallClient\" userUid=\"u\" userLogoutReason=\"ForceLogoutD\">"
                          "<applicationId>app</applicationId></user>"));
  EXPECT_EQ(message.userType, "CallClient");
  EXPECT_EQ(message.userUid, "u");
  EXPECT_EQ(message.userLogoutReason, "ForceLogoutD");
  EXPECT_EQ(message.applicationId, "app");
}

TEST(CapMessages, SessionUpdateCollectsCallInIdsAndMarksConferences) {
  CSessionUpdate message;
  const std::string text = Received("sessionUpdate",
                                    "<user userType=\"CallClient\" userUid=\"u\"><offHook>true</offHook>"
                                    "<numCalls>2</numCalls><maxCalls>4</maxCalls><epControl>false</epControl>"
                                    "<bPhone>true</bPhone><conferenceState>Active</conferenceState>"
                                    "<callIn><callInId>a</callInId><callInId>b</callInId><callInId>c</callInId>"
                                    "</callIn><monitoredUserUid>m</monitoredUserUid></user>");
  // Repeated callInId elements are the exception to the rule that the last value wins: each one is
  // appended, in document order. The other fields are overwritten as usual.
  Apply(message, text);
  EXPECT_EQ(message.userType, "CallClient");
  EXPECT_EQ(message.offHook, "true");
  EXPECT_EQ(message.numCalls, "2");
  EXPECT_EQ(message.maxCalls, "4");
  EXPECT_EQ(message.epControl, "false");
  EXPECT_EQ(message.bPhone, "true");
  EXPECT_EQ(message.conference, "true") << "conferenceState alone marks a conference";
  EXPECT_EQ(message.conferenceState, "Active");
  EXPECT_EQ(message.callInIds, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(message.monitoredUserUid, "m");

  // The list is never cleared: a second application appends.
  message.SetValues(message.pairs);
  // The first application left three ids and the second adds the same three again without removing
  // duplicates, giving six. Code that reuses a message object must allow for this growth.
  EXPECT_EQ(message.callInIds.size(), 6u);
}

TEST(CapMessages, AConferenceElementOfAnyValueMarksAConference) {
  CSessionUpdate message;
  // The marking works in one direction only: conferenceState also sets conference, but a
  // conference element leaves conferenceState empty. The text no is dropped and the fixed word
  // true is stored.
  Apply(message, Received("sessionUpdate", "<user><conference>no</conference></user>"));
  EXPECT_EQ(message.conference, "true");
  EXPECT_EQ(message.conferenceState, "");
}

TEST(CapMessages, ProfileUpdateTakesEveryField) {
  CProfileUpdate message;
  Apply(message, Received("profileUpdate",
                          "<user userType=\"CallClient\" userUid=\"u\"><initialUpdate>false</initialUpdate>"
                          "<firstName>Ada</firstName><lastName>King</lastName><phone>1</phone>"
                          "<extension>2</extension><email>e</email><groupName>g</groupName>"
                          "<serviceProviderName>s</serviceProviderName><supportEmail>se</supportEmail>"
                          "<cfa>On</cfa><cpe>cp</cpe><dnd>Off</dnd><lnrd>On</lnrd><oi>On</oi><ro>On</ro><li>On</li>"
                          "<voiceMessaging>On</voiceMessaging><voiceMessagingGroup>On</voiceMessagingGroup>"
                          "<thirdPartyVoiceMessaging>On</thirdPartyVoiceMessaging>"
                          "<thirdPartyVMGroup>tg</thirdPartyVMGroup><monitoredUserUid>m</monitoredUserUid>"
                          "<mobile>mo</mobile><pager>pa</pager><department>d</department><title>t</title></user>"));
  // The document says false, yet the stored word is True with a capital letter, whereas
  // CSessionUpdate stores true for a conference. Code that compares these texts must respect the
  // difference in case.
  EXPECT_EQ(message.initialUpdate, "True") << "set by the element whatever its value";
  // Each entry points at a field inside message, so message must outlive the table. The loop
  // dereferences the pointer and compares the contents of the string with the expected text.
  const std::pair<const std::string*, const char*> expected[] = {
      {&message.userType, "CallClient"},
      {&message.userUid, "u"},
      {&message.firstName, "Ada"},
      {&message.lastName, "King"},
      {&message.phone, "1"},
      {&message.extension, "2"},
      {&message.email, "e"},
      {&message.groupName, "g"},
      {&message.serviceProviderName, "s"},
      {&message.supportEmail, "se"},
      {&message.cfa, "On"},
      {&message.cpe, "cp"},
      {&message.dnd, "Off"},
      {&message.lnrd, "On"},
      {&message.oi, "On"},
      {&message.ro, "On"},
      {&message.li, "On"},
      {&message.voiceMessaging, "On"},
      {&message.voiceMessagingGroup, "On"},
      {&message.thirdPartyVoiceMessaging, "On"},
      {&message.thirdPartyVMGroup, "tg"},
      {&message.monitoredUserUid, "m"},
      {&message.mobile, "mo"},
      {&message.pager, "pa"},
      {&message.department, "d"},
      {&message.title, "t"},
  };
  for (const auto& [field, value] : expected) EXPECT_EQ(*field, value);
}

TEST(CapMessages, CallUpdateFindsValuesAsAttributesOrElements) {
  CCallUpdate message;
  // The call's values sit one level deeper than monitoredUserUid and department, but fields are
  // found by name alone, so the nesting does not matter. Numbers such as the state stay text and
  // are not converted.
  Apply(message, Received("callUpdate",
                          "<user userUid=\"u\" userType=\"CallClient\"><call><callId>c1</callId>"
                          "<extTrackingId>x1</extTrackingId><appearance>1</appearance><personality>2</personality>"
                          "<state>1</state><releaseCause>0</releaseCause><remoteCountryCode>1</remoteCountryCode>"
                          "<remoteNumber>5551234</remoteNumber><remoteName>Bo</remoteName>"
                          "<localAltType>0</localAltType></call><monitoredUserUid>m</monitoredUserUid>"
                          "<department>d</department></user>"));
  const std::pair<const std::string*, const char*> expected[] = {
      {&message.userUid, "u"},
      {&message.userType, "CallClient"},
      {&message.callId, "c1"},
      {&message.extTrackingId, "x1"},
      {&message.appearance, "1"},
      {&message.personality, "2"},
      {&message.state, "1"},
      {&message.releaseCause, "0"},
      {&message.remoteCountryCode, "1"},
      {&message.remoteNumber, "5551234"},
      {&message.remoteName, "Bo"},
      {&message.localAltType, "0"},
      {&message.monitoredUserUid, "m"},
      {&message.department, "d"},
  };
  for (const auto& [field, value] : expected) EXPECT_EQ(*field, value);
}

TEST(CapMessages, CallControlInfoTakesItsFields) {
  CCallControlInfo message;
  // The value True is stored with the letter case of the document. Unlike the conference and
  // initialUpdate flags, control keeps what was received.
  Apply(message, Received("callControlInfo",
                          "<user userUid=\"u\" userType=\"AttendantConsole\"><callId>c</callId>"
                          "<extTrackingId>x</extTrackingId><control>True</control>"
                          "<controlType>Hold</controlType></user>"));
  EXPECT_EQ(message.userUid, "u");
  EXPECT_EQ(message.userType, "AttendantConsole");
  EXPECT_EQ(message.callId, "c");
  EXPECT_EQ(message.extTrackingId, "x");
  EXPECT_EQ(message.control, "True");
  EXPECT_EQ(message.controlType, "Hold");
}

// An unknown name makes SetValue return false and does not throw, so a misspelt name goes
// unnoticed unless the caller checks the result.
TEST(CapMessages, NamesAreComparedExactly) {
  CCallUpdate message;
  EXPECT_FALSE(message.SetValue({"CallId", "c"}));
  EXPECT_FALSE(message.SetValue({"callid", "c"}));
  EXPECT_TRUE(message.SetValue({"callId", "c"}));
  EXPECT_EQ(message.callId, "c");
}

}  // namespace
}  // namespace capmessages
