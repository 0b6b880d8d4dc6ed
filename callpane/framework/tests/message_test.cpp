/*
 * Feeds XML messages to the softphone and checks which handler each reaches, with which
 * parameters, and what is logged on the way. A subclass replaces the handlers with recorders, so
 * parsing and dispatch run for real while commands have no effect; only a refresh is also passed
 * on to the base class. Log checks read back a file, because the logger is shared by the whole
 * process. The fixture therefore gives each test its own file and puts the level back to 1
 * afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "callpane/framework/logger.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"
#include "text/wtext.h"
#include "win32/clock.h"
#include "win32/files.h"

namespace {

using cti_test::MessageXml;
using cti_test::RecordingCallback;

// One recorded handler call. Equality covers the name and all parameters, so whole sequences can
// be compared in a single check.
struct Call {
  std::wstring handler;
  CTIStringMap params;
  bool operator==(const Call&) const = default;
};

// Found by googletest through the type's namespace, so a failed comparison prints the handler and
// its parameters instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Call& call) {
  out << platform::WideToUtf8(call.handler) << " {";
  for (const auto& [name, value] : call.params) out << platform::WideToUtf8(name + L"=" + value) << ";";
  return out << "}";
}

// Records which handler the dispatcher ran, with what.
class RecordingUI : public CCTIUserInterface {
 public:
  using CCTIUserInterface::CCTIUserInterface;
  // In the order of the calls. Tests that send several messages one by one clear it in between.
  std::vector<Call> calls;

// The stringized name becomes a wide literal, so the recorded text always equals the method's
// name. The parameters are copied at the time of the call, and "override" stops the build if a
// signature no longer matches the base class.
#define CTI_RECORD(name) \
  void name(CTIStringMap& p) override { calls.push_back({L## #name, p}); }
  CTI_RECORD(OnExitCommand)
  CTI_RECORD(OnUpdateSidCommand)
  CTI_RECORD(CTIConnect)
  CTI_RECORD(OnLoginCommand)
  CTI_RECORD(OnDialCommand)
  CTI_RECORD(OnReleaseCommand)
  CTI_RECORD(OnAnswerCommand)
  CTI_RECORD(OnHoldCommand)
  CTI_RECORD(OnRetrieveCommand)
  CTI_RECORD(OnAlternateCommand)
  CTI_RECORD(OnAgentStateCommand)
  CTI_RECORD(OnInitTransferCommand)
  CTI_RECORD(OnInitConferenceCommand)
  CTI_RECORD(OnSSTransferCommand)
  CTI_RECORD(OnSSConferenceCommand)
  CTI_RECORD(OnCompleteTransferCommand)
  CTI_RECORD(OnCompleteConferenceCommand)
  CTI_RECORD(OnReasonCodeWrapupCommand)
  CTI_RECORD(SetAgentState)
  CTI_RECORD(OnUpdateCommentsCommand)
  CTI_RECORD(CallClickToDial)
  CTI_RECORD(OnAddLogObjectCommand)
  CTI_RECORD(OnSelectLogObjectCommand)
  CTI_RECORD(OnToggleTwistyCommand)
#undef CTI_RECORD
  void OnSaveWrapupCommand() override { calls.push_back({L"OnSaveWrapupCommand", {}}); }
  // Line, mode and refresh flag go into the recorded name, such as "OpenDialMode 2 20 true", so
  // these calls fit the same record without extra fields.
  void OpenDialMode(int line, int mode, bool refresh) override { calls.push_back({Dial(L"OpenDialMode", line, mode, refresh), {}}); }
  void CancelDialMode(int line, int mode, bool refresh) override {
    calls.push_back({Dial(L"CancelDialMode", line, mode, refresh), {}});
  }
  void UIRefresh() override {
    // Records first and then runs the real refresh, so tests can check both the call and the
    // document that reaches the callback.
    calls.push_back({L"UIRefresh", {}});
    CCTIUserInterface::UIRefresh();
  }

 private:
  static std::wstring Dial(const wchar_t* name, int line, int mode, bool refresh) {
    return platform::FormatWide(L"%s %d %d %s", name, line, mode, refresh ? L"true" : L"false");
  }
};

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    // Creates the softphone's two lines, which the toggle commands look up to see whether a
    // dialpad is open.
    ui_.CreateControls();
    const std::wstring name = platform::Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    log_ = platform::CurrentDirectory() + L"/" + name + L".log";
    unlink(platform::WideToUtf8(log_).c_str());
    // The blank first argument leaves the page bridge path alone. Level 1 is set next and logs no
    // confirmation, so each test starts with an empty log.
    SetLogFiles(L"", log_);
    SetLogLevel(1);
  }
  void TearDown() override {
    // The level is process-wide and stored, so a test that raised it must not affect the ones
    // after it.
    SetLogLevel(1);
    platform::InstallClock(nullptr);
  }
  void Send(const std::wstring& xml) { ui_.UIParseIncomingXMLMessage(xml.c_str()); }
  void Send(const std::wstring& id, const CTIStringMap& params) { Send(MessageXml(id, params)); }
  // The log's lines without their time stamps.
  std::vector<std::wstring> LogLines() {
    std::vector<std::wstring> lines;
    const std::wstring text = cti_test::ReadFileText(log_);
    size_t from = 0;
    // Only text ended by a line feed counts as a line; anything after the last one is ignored.
    for (size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', from)) {
      const std::wstring line = text.substr(from, end - from);
      // The first colon followed by a blank ends the time stamp, because the colons inside the
      // time are followed by digits. Later ones belong to the message and stay.
      const size_t colon = line.find(L": ");
      lines.push_back(colon == std::wstring::npos ? line : line.substr(colon + 2));
      from = end + 1;
    }
    return lines;
  }

  platform::ManualClock clock_;
  RecordingCallback callback_;
  RecordingUI ui_{&callback_, 2};
  std::wstring log_;
};

TEST_F(MessageTest, EveryIdReachesItsHandler) {
  struct Case {
    const wchar_t* id;
    Call expected;
  };
  // DN is there to show that a handler receives the parameters unchanged. The dial mode commands
  // take just the line number from them.
  const CTIStringMap line2{{L"LINE_NUMBER", L"2"}, {L"DN", L"100"}};
  // The modes 10, 20, 30 and 40 stand for dial, transfer, conference and new line. The reason code
  // rows send no ID, so REASON_CODE is passed on blank, and the line number and DN are dropped.
  const Case cases[] = {
      {L"EXIT", {L"OnExitCommand", line2}},
      {L"UPDATE_SID", {L"OnUpdateSidCommand", line2}},
      {L"CONNECT", {L"CTIConnect", line2}},
      {L"LOGIN", {L"OnLoginCommand", line2}},
      {L"DIAL", {L"OnDialCommand", line2}},
      {L"RELEASE", {L"OnReleaseCommand", line2}},
      {L"ANSWER", {L"OnAnswerCommand", line2}},
      {L"HOLD", {L"OnHoldCommand", line2}},
      {L"RETRIEVE", {L"OnRetrieveCommand", line2}},
      {L"ALTERNATE", {L"OnAlternateCommand", line2}},
      {L"AGENT_STATE", {L"OnAgentStateCommand", line2}},
      {L"TRANSFER", {L"OpenDialMode 2 20 true", {}}},
      {L"CONFERENCE", {L"OpenDialMode 2 30 true", {}}},
      {L"INIT_TRANSFER", {L"OnInitTransferCommand", line2}},
      {L"INIT_CONFERENCE", {L"OnInitConferenceCommand", line2}},
      {L"SS_TRANSFER", {L"OnSSTransferCommand", line2}},
      {L"SS_CONFERENCE", {L"OnSSConferenceCommand", line2}},
      {L"COMPLETE_TRANSFER", {L"OnCompleteTransferCommand", line2}},
      {L"COMPLETE_CONFERENCE", {L"OnCompleteConferenceCommand", line2}},
      {L"CANCEL_TRANSFER", {L"CancelDialMode 2 20 true", {}}},
      {L"CANCEL_CONFERENCE", {L"CancelDialMode 2 30 true", {}}},
      {L"CANCEL_DIAL", {L"CancelDialMode 2 10 true", {}}},
      {L"CANCEL_NEW_LINE", {L"CancelDialMode 2 40 true", {}}},
      {L"REASON_CODE_WRAPUP", {L"OnReasonCodeWrapupCommand", line2}},
      {L"REASON_CODE_NOT_READY", {L"SetAgentState", {{L"ID", L"NOT_READY"}, {L"REASON_CODE", L""}}}},
      {L"REASON_CODE_LOGOUT", {L"SetAgentState", {{L"ID", L"LOGOUT"}, {L"REASON_CODE", L""}}}},
      {L"UPDATE_XML", {L"UIRefresh", {}}},
      {L"UPDATE_COMMENTS", {L"OnUpdateCommentsCommand", line2}},
      {L"CLICK_TO_DIAL", {L"CallClickToDial", line2}},
      {L"ADD_LOG_OBJECT", {L"OnAddLogObjectCommand", line2}},
      {L"SELECT_LOG_OBJECT", {L"OnSelectLogObjectCommand", line2}},
      {L"TOGGLE_TWISTY", {L"OnToggleTwistyCommand", line2}},
      {L"SAVE_WRAPUP", {L"OnSaveWrapupCommand", {}}},
  };
  for (const Case& c : cases) {
    ui_.calls.clear();
    Send(c.id, line2);
    // Exactly one call is expected, so a dispatcher that also refreshed the display after a
    // command would fail here. The ASSERT protects the index access below.
    ASSERT_EQ(ui_.calls.size(), 1u) << platform::WideToUtf8(c.id);
    EXPECT_EQ(ui_.calls[0], c.expected) << platform::WideToUtf8(c.id);
  }
}

TEST_F(MessageTest, IdsAreComparedWholeAndCaseSensitively) {
  // Ids are neither trimmed nor matched by prefix or without regard to case. An unknown id is
  // ignored without a handler call or a new document.
  for (const wchar_t* id : {L"exit", L"Exit", L"EXIT ", L" EXIT", L"EXITS", L"", L"MENU_ITEM_7"}) {
    Send(id, {});
  }
  EXPECT_TRUE(ui_.calls.empty());
  EXPECT_TRUE(callback_.documents.empty());
  // A valid message at the end shows that the empty results above come from the ids and not from a
  // setup that receives nothing.
  Send(L"EXIT", {});
  EXPECT_EQ(ui_.calls, (std::vector<Call>{{L"OnExitCommand", {}}}));
}

TEST_F(MessageTest, ReasonCodesBecomeAgentStateRequests) {
  // The incoming ID is the reason, so it moves to REASON_CODE, and ID is filled with the requested
  // agent state instead. Other parameters are not carried over.
  Send(L"REASON_CODE_NOT_READY", {{L"ID", L"LUNCH"}, {L"OTHER", L"x"}});
  Send(L"REASON_CODE_LOGOUT", {{L"ID", L"HOME"}});
  EXPECT_EQ(ui_.calls, (std::vector<Call>{{L"SetAgentState", {{L"ID", L"NOT_READY"}, {L"REASON_CODE", L"LUNCH"}}},
                                          {L"SetAgentState", {{L"ID", L"LOGOUT"}, {L"REASON_CODE", L"HOME"}}}}));
}

TEST_F(MessageTest, LineNumbersAreReadAsDecimalText) {
  struct Case {
    CTIStringMap params;
    const wchar_t* expected;
  };
  // Leading blanks are skipped and reading stops at the first character that is no digit, so " 3x"
  // gives 3. Absent or unreadable text gives 0. The dispatcher checks no range: 0 and -1 reach the
  // handler, which has to cope with them.
  const Case cases[] = {
      {{}, L"OpenDialMode 0 20 true"},
      {{{L"LINE_NUMBER", L" 3x"}}, L"OpenDialMode 3 20 true"},
      {{{L"LINE_NUMBER", L"-1"}}, L"OpenDialMode -1 20 true"},
      {{{L"LINE_NUMBER", L"abc"}}, L"OpenDialMode 0 20 true"},
  };
  for (const Case& c : cases) {
    ui_.calls.clear();
    Send(L"TRANSFER", c.params);
    ASSERT_EQ(ui_.calls.size(), 1u);
    EXPECT_EQ(ui_.calls[0].handler, c.expected);
  }
}

TEST_F(MessageTest, ToggleDialpadOpensOrClosesByTheDialpadsVisibility) {
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"1"}});
  // The recorded OpenDialMode shows nothing, so the test opens the dialpad by hand before the
  // second toggle.
  ui_.GetLine(1)->ShowDialpad(kDialpadDial, false);
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"1"}});
  // NEW_LINE toggles in the same way but uses mode 40, where TOGGLE_DIALPAD uses 10.
  Send(L"NEW_LINE", {{L"LINE_NUMBER", L"2"}});
  ui_.GetLine(2)->ShowDialpad(kDialpadNewLine, false);
  Send(L"NEW_LINE", {{L"LINE_NUMBER", L"2"}});
  Send(L"TOGGLE_DIALPAD", {{L"LINE_NUMBER", L"7"}});  // no such line: nothing
  EXPECT_EQ(ui_.calls, (std::vector<Call>{{L"OpenDialMode 1 10 true", {}},
                                          {L"CancelDialMode 1 10 true", {}},
                                          {L"OpenDialMode 2 40 true", {}},
                                          {L"CancelDialMode 2 40 true", {}}}));
}

TEST_F(MessageTest, UpdateXmlRendersTheSoftphone) {
  Send(L"UPDATE_XML", {});
  ASSERT_EQ(callback_.documents.size(), 1u);
  // The fixture has created lines, yet while nobody is logged in the document holds only the logo.
  EXPECT_EQ(callback_.documents[0], L"<CTIUserInterface LOGGED_IN=\"false\"><CTILogo/></CTIUserInterface>");
}

TEST_F(MessageTest, TheLastParameterOfANameWins) {
  // Two DN values arrive and the later one, 200, replaces the first. A blank value is still a
  // parameter and is passed on, not treated as absent.
  Send(L"<MESSAGE ID=\"DIAL\"><PARAMETER NAME=\"DN\" VALUE=\"100\"/><PARAMETER NAME=\"DN\" VALUE=\"200\"/>"
       L"<PARAMETER NAME=\"EMPTY\" VALUE=\"\"/></MESSAGE>");
  EXPECT_EQ(ui_.calls, (std::vector<Call>{{L"OnDialCommand", {{L"DN", L"200"}, {L"EMPTY", L""}}}}));
}

TEST_F(MessageTest, NestedAndStrayElementsAreRead) {
  // Parameters are gathered from the whole document, wherever they stand: before the message, deep
  // inside it or in a second message. Only the first MESSAGE decides the handler, so HOLD runs
  // once with all three and EXIT does not run.
  Send(L"<ENVELOPE><PARAMETER NAME=\"A\" VALUE=\"stray\"/><MESSAGE ID=\"HOLD\"><X><PARAMETER NAME=\"B\" "
       L"VALUE=\"deep\"/></X></MESSAGE><MESSAGE ID=\"EXIT\"><PARAMETER NAME=\"C\" VALUE=\"second\"/></MESSAGE>"
       L"</ENVELOPE>");
  EXPECT_EQ(ui_.calls,
            (std::vector<Call>{{L"OnHoldCommand", {{L"A", L"stray"}, {L"B", L"deep"}, {L"C", L"second"}}}}));
}

TEST_F(MessageTest, DeclaredEncodingPlaysNoPart) {
  // The text is already wide when it reaches the parser, so the declared encoding must not be
  // applied again. The telephone sign does not exist in ISO-8859-1 and would be lost if it were.
  // Entities are still resolved.
  Send(L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><MESSAGE ID=\"DIAL\"><PARAMETER NAME=\"N\" "
       L"VALUE=\"M\u00fcller \u260e &amp; &lt;\"/></MESSAGE>");
  EXPECT_EQ(ui_.calls, (std::vector<Call>{{L"OnDialCommand", {{L"N", L"M\u00fcller \u260e & <"}}}}));
}

TEST_F(MessageTest, MalformedDocumentsAreDroppedSilently) {
  // At the most detailed level any log entry about these documents would be visible, so the
  // unchanged line count means that none was written.
  SetLogLevel(3);
  // One fault anywhere drops the whole document, even if its id is valid: an unclosed or second
  // root, a missing MESSAGE or ID, a parameter lacking NAME or VALUE, or a document type with an
  // external entity.
  const wchar_t* documents[] = {
      L"",
      L"not xml",
      L"<MESSAGE ID=\"EXIT\">",
      L"<COMMAND ID=\"EXIT\"/>",
      L"<MESSAGE><PARAMETER NAME=\"A\" VALUE=\"1\"/></MESSAGE>",
      L"<MESSAGE ID=\"EXIT\"><PARAMETER VALUE=\"1\"/></MESSAGE>",
      L"<MESSAGE ID=\"EXIT\"><PARAMETER NAME=\"A\"/></MESSAGE>",
      L"<MESSAGE ID=\"EXIT\"/><PARAMETER NAME=\"A\"/>",
      L"<!DOCTYPE MESSAGE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><MESSAGE ID=\"EXIT\">&x;</MESSAGE>",
  };
  // Counted after the level change, which has already logged its own confirmation.
  const size_t lines_before = LogLines().size();
  for (const wchar_t* document : documents) Send(document);
  // Called directly, because Send would have to build a std::wstring from the null pointer.
  ui_.UIParseIncomingXMLMessage(nullptr);
  EXPECT_TRUE(ui_.calls.empty());
  EXPECT_TRUE(callback_.documents.empty());
  EXPECT_EQ(LogLines().size(), lines_before);
}

TEST_F(MessageTest, CommandsAreLoggedByLevel) {
  // Leaves no entry at level 1. Level 2 logs the id alone, and level 3 adds the parameters.
  Send(L"HOLD", {{L"LINE_NUMBER", L"1"}});
  SetLogLevel(2);
  Send(L"HOLD", {{L"LINE_NUMBER", L"1"}});
  // An id without a handler is logged as well, so the log shows what arrived and not just what was
  // carried out.
  Send(L"MENU_ITEM", {});
  SetLogLevel(3);
  Send(L"HOLD", {{L"LINE_NUMBER", L"1"}, {L"A", L"x"}});
  // Parameters are listed in name order, as the map holds them, so A comes before LINE_NUMBER
  // although it was sent second.
  EXPECT_EQ(LogLines(), (std::vector<std::wstring>{
                            L"Log level set to 2.",
                            L"CCTIUserInterface::UIHandleMessage: Message received: HOLD.",
                            L"CCTIUserInterface::UIHandleMessage: Message received: MENU_ITEM.",
                            L"Log level set to 3.",
                            L"CCTIUserInterface::UIHandleMessage: Message received: HOLD.  Parameters: A=x; "
                            L"LINE_NUMBER=1;",  // the log drops the trailing blank
                        }));
}

TEST_F(MessageTest, SecretsAreMaskedAndValuesAreNeverFormats) {
  SetLogLevel(3);
  // The values hold conversion specifiers. AGENT_ID must appear in the log exactly as sent, which
  // would fail if the message text were used as a format.
  Send(L"LOGIN", {{L"AGENT_ID", L"%s%d"}, {L"PASSWORD", L"p%s%n"}, {L"EXTENSION", L"200"}});
  Send(L"UPDATE_SID", {{L"INSTANCE", L"https://crm"}, {L"SID", L"00Dx!AQ0"}});
  const std::vector<std::wstring> lines = LogLines();
  // The first entry is the confirmation of level 3; the two commands follow.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], std::wstring(L"CCTIUserInterface::UIHandleMessage: Message received: LOGIN.  Parameters: "
                                   L"AGENT_ID=%s%d; EXTENSION=200; PASSWORD=") +
                          kLogSecretMask + L";");
  EXPECT_EQ(lines[2], std::wstring(L"CCTIUserInterface::UIHandleMessage: Message received: UPDATE_SID.  "
                                   L"Parameters: INSTANCE=https://crm; SID=") +
                          kLogSecretMask + L";");
  // Searches the whole file as well, so a masked value would also be found if it appeared in some
  // other entry.
  const std::wstring text = cti_test::ReadFileText(log_);
  EXPECT_EQ(text.find(L"p%s%n"), std::wstring::npos);
  EXPECT_EQ(text.find(L"00Dx!AQ0"), std::wstring::npos);
}

TEST_F(MessageTest, UpdateLogSettings) {
  const std::wstring pb = platform::CurrentDirectory() + L"/settings_pb.log";
  // The file already in use is sent again as the connector file, so later entries still go where
  // LogLines looks.
  Send(L"UPDATE_LOG_SETTINGS", {{L"LOGLEVEL", L"3"}, {L"PAGE_BRIDGE_FILE", pb}, {L"CTI_CONNECTOR_FILE", log_}});
  EXPECT_EQ(GetLogger()->GetLevel(), 3);
  EXPECT_EQ(GetLogger()->GetLogFilePath(false), pb);
  EXPECT_EQ(GetLogger()->GetLogFilePath(true), log_);

  // Without file parameters the paths stay; without a level the level stays.
  Send(L"UPDATE_LOG_SETTINGS", {});
  EXPECT_EQ(GetLogger()->GetLogFilePath(false), pb);
  EXPECT_EQ(GetLogger()->GetLogFilePath(true), log_);
  EXPECT_EQ(GetLogger()->GetLevel(), 3);

  // Levels outside the range neither silence nor disable the log.
  Send(L"UPDATE_LOG_SETTINGS", {{L"LOGLEVEL", L"0"}});
  // The limits are those of SetLogLevel: 0 becomes 1, and 9 below becomes 3.
  EXPECT_EQ(GetLogger()->GetLevel(), 1);
  Send(L"UPDATE_LOG_SETTINGS", {{L"LOGLEVEL", L"9"}});
  EXPECT_EQ(GetLogger()->GetLevel(), 3);
  // Masking goes by the parameter's name and not by the command, so a PASSWORD is hidden even in a
  // HOLD message. The entry has parameters at all because the previous request left the level at
  // 3.
  Send(L"HOLD", {{L"PASSWORD", L"x"}});
  EXPECT_EQ(LogLines().back(), std::wstring(L"CCTIUserInterface::UIHandleMessage: Message received: HOLD.  "
                                            L"Parameters: PASSWORD=") +
                                   kLogSecretMask + L";");
}

}  // namespace
