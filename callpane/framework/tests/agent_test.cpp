/*
 * Checks how the agent state menu and the reason code sets are written as XML, and how the
 * controller reacts to agent state changes and reason code choices. The first tests build one
 * control and compare its whole rendering. The fixture tests drive a two-line controller whose
 * overrides record what it asks of the adapter, then read the newest document the callback
 * received. State changes enter through Report and page commands through the command handlers. The
 * controls must be created first, because without them the controller ignores states.
 */
#include "callpane/framework/agent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "callpane/framework/call_log.h"
#include "callpane/framework/form.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"
#include "text/wtext.h"
#include "win32/clock.h"
#include "win32/files.h"

namespace {

using cti_test::ChildNames;
using cti_test::Render;
using Names = std::vector<std::wstring>;

TEST(Agent, HiddenUntilShownThenStatesInIdOrder) {
  CCTIAgent agent;
  agent.SetVisible(false);
  EXPECT_EQ(Render(agent), L"");
  agent.SetVisible(true);
  EXPECT_EQ(Render(agent), L"<CTIAgent/>");  // every state starts hidden
  agent.SetCurrentState(kAgentReady);
  agent.EnableAgentStates({kAgentReady, kAgentNotReady, kAgentLogout});
  // Elements are sorted by ID, not by ORDER: LOGOUT with order 4 comes first and READY with order
  // 0 comes last. ORDER is just an attribute for the page to use.
  EXPECT_EQ(Render(agent),
            L"<CTIAgent>"
            L"<CTIAgentState ID=\"LOGOUT\" LABEL=\"\" ORDER=\"4\" SELECTED=\"false\"/>"
            L"<CTIAgentState ID=\"NOT_READY\" LABEL=\"\" ORDER=\"1\" SELECTED=\"false\"/>"
            L"<CTIAgentState ID=\"READY\" LABEL=\"\" ORDER=\"0\" SELECTED=\"true\"/>"
            L"</CTIAgent>");
  EXPECT_EQ(agent.GetCurrentState(), kAgentReady);
}

TEST(Agent, CurrentStateIsShownEvenWhenNotOffered) {
  const std::wstring log = platform::CurrentDirectory() + L"/agent_states.log";
  // Removes what an earlier run may have left, so that the search for the warning below can
  // succeed only on text from this run. The result is ignored because the file need not exist.
  unlink(platform::WideToUtf8(log).c_str());
  CreateLogger(kCtiConnectorLog);
  SetLogFiles(L"", log);
  // The level is process-wide, so it is raised just around the call whose warning is wanted and
  // put back to 1 before the test goes on.
  SetLogLevel(2);
  CCTIAgent agent;
  agent.SetCurrentState(kAgentBusy);
  // Even an empty offer leaves BUSY visible and selected. The mismatch is logged, not rejected, so
  // the menu can hold one state more than the adapter offered.
  agent.EnableAgentStates({});
  SetLogLevel(1);
  EXPECT_EQ(Render(agent), L"<CTIAgent><CTIAgentState ID=\"BUSY\" LABEL=\"\" ORDER=\"3\" SELECTED=\"true\"/></CTIAgent>");
  EXPECT_NE(cti_test::ReadFileText(log).find(
                L"CCTIAgent::EnableAgentStates: Current agent state BUSY not provided in list.\n"),
            std::wstring::npos);

  // An unknown id becomes the current state without an entry.
  agent.SetCurrentState(L"AWAY");
  agent.EnableAgentStates({kAgentReady});
  EXPECT_EQ(agent.GetCurrentState(), L"AWAY");
  // No entry matches AWAY, so nothing carries SELECTED true. Code that reads the current state
  // must not assume that the menu contains it.
  EXPECT_EQ(Render(agent),
            L"<CTIAgent><CTIAgentState ID=\"READY\" LABEL=\"\" ORDER=\"0\" SELECTED=\"false\"/></CTIAgent>");
}

TEST(Agent, AddedStateReplacesAndStartsHidden) {
  CCTIAgent agent;
  // READY exists from the start with order 0 and an empty label. Adding it again overwrites both
  // in place, so the output has one READY, with order 7 and the new label.
  agent.AddAgentState(kAgentReady, 7, L"Ready to go");
  agent.AddAgentState(L"LUNCH", 5, L"Lunch");
  agent.SetCurrentState(L"LUNCH");
  agent.EnableAgentStates({kAgentReady, L"LUNCH"});
  EXPECT_EQ(Render(agent),
            L"<CTIAgent><CTIAgentState ID=\"LUNCH\" LABEL=\"Lunch\" ORDER=\"5\" SELECTED=\"true\"/>"
            L"<CTIAgentState ID=\"READY\" LABEL=\"Ready to go\" ORDER=\"7\" SELECTED=\"false\"/></CTIAgent>");
  // The base class reports its selection but writes neither SELECTED nor an empty LABEL. Agent
  // states write both, so their attributes come from the derived type.
  CCTISelectableIdLabelObject plain(L"X", L"", true);
  EXPECT_TRUE(plain.IsSelected());
  EXPECT_EQ(Render(plain), L"<CTISelectableIdLabelObject ID=\"X\"/>");
}

// SELECTED follows the set's selection: with no code selected no element has the attribute, and
// with one selected every element has it, true or false. The SHOW attributes are written while
// their flag is true and vanish when it is false.
TEST(ReasonCodeSet, CodesSelectionAndOptions) {
  CCTIReasonCodeSet set;
  EXPECT_EQ(Render(set), L"<CTIReasonCodeSet/>");
  set.SetId(kReasonCodeWrapup);
  // Given as B, A but written as A, B, because codes are kept by id. The order in which an adapter
  // lists its codes is lost.
  set.SetCodes({{L"B", L"Billing"}, {L"A", L"Sales"}});
  set.SetCallObjectId(L"c-1");
  EXPECT_EQ(Render(set),
            L"<CTIReasonCodeSet CALL_OBJECT_ID=\"c-1\" ID=\"REASON_CODE_WRAPUP\">"
            L"<CTIReasonCode ID=\"A\" LABEL=\"Sales\"/><CTIReasonCode ID=\"B\" LABEL=\"Billing\"/>"
            L"</CTIReasonCodeSet>");
  set.SetSelectedCode(L"B");
  set.SetShowSave(true);
  set.SetShowNone(true);
  EXPECT_EQ(Render(set),
            L"<CTIReasonCodeSet CALL_OBJECT_ID=\"c-1\" ID=\"REASON_CODE_WRAPUP\" SHOW_NONE=\"true\" SHOW_SAVE=\"true\">"
            L"<CTIReasonCode ID=\"A\" LABEL=\"Sales\" SELECTED=\"false\"/>"
            L"<CTIReasonCode ID=\"B\" LABEL=\"Billing\" SELECTED=\"true\"/></CTIReasonCodeSet>");
  set.SetShowSave(false);
  set.SetShowNone(false);
  // The NONE id is stored as an empty selection, so callers test for an empty string and not for
  // the constant.
  set.SetSelectedCode(kReasonCodeNone);
  EXPECT_EQ(set.GetSelectedCode(), L"");
  // First means lowest id: A is chosen although B was listed first.
  set.SelectFirstCode();
  EXPECT_EQ(set.GetSelectedCode(), L"A");
  set.SetCodes({{L"C", L""}});  // new codes clear the selection
  EXPECT_EQ(set.GetSelectedCode(), L"");
  EXPECT_EQ(Render(set),
            L"<CTIReasonCodeSet CALL_OBJECT_ID=\"c-1\" ID=\"REASON_CODE_WRAPUP\"><CTIReasonCode ID=\"C\" LABEL=\"\"/>"
            L"</CTIReasonCodeSet>");
  // With no codes there is no first one, and the selection simply stays empty.
  set.SetCodes({});
  set.SelectFirstCode();
  EXPECT_EQ(set.GetSelectedCode(), L"");
}

// A backslash goes before every quote and every backslash. Both are needed: in the third case the
// input has one backslash and a quote, and escaping just the quote would give two backslashes and
// a bare quote, which would end the page's string early. The result has three backslashes before
// the quote.
TEST(ReasonCodeSet, IdsAreEscapedForTheQuotedStringOfThePage) {
  struct Case {
    const wchar_t* id;
    const wchar_t* written;
  };
  const Case cases[] = {
      {L"O'Neil", L"O\\'Neil"},
      {L"a\\b", L"a\\\\b"},
      {L"x\\'); alert(1); //", L"x\\\\\\'); alert(1); //"},
      {L"plain", L"plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeReasonCodeId(c.id), c.written) << platform::WideToUtf8(c.id);

  CCTIReasonCodeSet set;
  set.SetCodes({{L"O'Neil", L"Mr O'Neil"}});
  // Escaping applies to the ID alone. The label keeps its apostrophe as it is, so the two
  // attributes must not be compared as equal text.
  EXPECT_EQ(Render(set),
            L"<CTIReasonCodeSet><CTIReasonCode ID=\"O\\'Neil\" LABEL=\"Mr O'Neil\"/></CTIReasonCodeSet>");
}

// Records the requests the controller makes of the adapter.
class AgentUI : public CCTIUserInterface {
 public:
  using CCTIUserInterface::CCTIUserInterface;
  // Supplies the form that the logout tests expect to see. The boxes start empty, and the password
  // flag must reach the output as an attribute.
  std::unique_ptr<CCTIForm> CreateLoginForm() override {
    auto form = std::make_unique<CCTIForm>();
    form->AddEditBox(L"AGENT_ID", L"", L"");
    form->AddEditBox(L"PASSWORD", L"", L"")->SetPassword(true);
    return form;
  }
  // The copy is taken before the base method runs, so a change that the base makes to the map
  // cannot alter what the tests compare.
  void SetAgentState(CTIStringMap& params) override {
    requests.push_back(params);
    CCTIUserInterface::SetAgentState(params);
  }
  void DialNumber(CTIStringMap& params) override { dials.push_back(params); }
  // Records without calling the base, so no dial mode is really cancelled here. The bool is
  // formatted as a number, which makes a call without refresh end in 0.
  void CancelDialMode(int line, int mode, bool refresh) override {
    cancels.push_back(platform::FormatWide(L"%d %d %d", line, mode, refresh));
  }
  // Reports a state as the telephony side would.
  void Report(const std::wstring& state, const CTIStringList& offered) {
    // The offered list goes in before the change is announced, so the handler already works with
    // the menu that belongs to the new state.
    SetAvailableAgentStates(state, offered);
    OnAgentStateChange(state);
  }
  using CCTIUserInterface::FindCallLog;
  std::vector<CTIStringMap> requests;
  std::vector<CTIStringMap> dials;
  std::vector<std::wstring> cancels;
};

class AgentStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    ui_.CreateControls();
  }
  // The installed pointer refers to a member of this fixture, so it has to be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { platform::InstallClock(nullptr); }
  // Gives an empty string when nothing was rendered, so that a search in it fails as an
  // expectation instead of reading past an empty vector.
  std::wstring Last() { return callback_.documents.empty() ? L"" : callback_.documents.back(); }
  // The controller takes over the log. The returned pointer is borrowed and is good only while the
  // controller or its previous calls still hold the log.
  CCTICallLog* AddLog(const std::wstring& call_id, int line, bool established) {
    auto* log = new CCTICallLog(&ui_, L"Call", line, true);
    log->SetCallObjectId(call_id);
    log->SetEstablished(established);
    ui_.AddCallLog(log);
    return log;
  }
  platform::ManualClock clock_;
  cti_test::RecordingCallback callback_;
  // Declared after the callback it points to, so it is destroyed first and the callback outlives
  // it.
  AgentUI ui_{&callback_, 2};
};

TEST_F(AgentStateTest, BusyAndWrapupAreBusyStates) {
  EXPECT_TRUE(ui_.IsBusyState(kAgentBusy));
  EXPECT_TRUE(ui_.IsBusyState(kAgentWrapup));
  // The comparison is exact: lower-case "busy" is not a busy state, and neither is an empty
  // string.
  for (const wchar_t* state : {kAgentReady, kAgentNotReady, kAgentLogout, L"busy", L""}) {
    EXPECT_FALSE(ui_.IsBusyState(state));
  }
}

TEST_F(AgentStateTest, LogoutFromReadyGoesThroughNotReady) {
  ui_.Report(kAgentReady, {kAgentReady, kAgentNotReady, kAgentLogout});
  // A logout asked for while READY is split in two. The adapter is first asked for NOT_READY, and
  // the logout follows once that state is reported. The reason code is not carried along: both
  // requests hold nothing but an ID.
  CTIStringMap logout{{L"ID", kAgentLogout}, {L"REASON_CODE", L"HOME"}};
  ui_.OnAgentStateCommand(logout);
  ASSERT_EQ(ui_.requests.size(), 1u);
  EXPECT_EQ(ui_.requests[0], (CTIStringMap{{L"ID", kAgentNotReady}}));
  ui_.Report(kAgentNotReady, {kAgentReady, kAgentLogout});
  ASSERT_EQ(ui_.requests.size(), 2u);
  EXPECT_EQ(ui_.requests[1], (CTIStringMap{{L"ID", kAgentLogout}}));
  EXPECT_FALSE(ui_.GetAutoLogin());
  // The flag is spent: a later NOT_READY does not log out again.
  ui_.Report(kAgentNotReady, {kAgentReady, kAgentLogout});
  EXPECT_EQ(ui_.requests.size(), 2u);
}

TEST_F(AgentStateTest, LogoutFromNotReadyIsPassedOnUnchanged) {
  // Switched on first so that the check at the end proves that a logout command turns automatic
  // login off.
  ui_.SetAutoLogin(true);
  ui_.Report(kAgentNotReady, {kAgentReady, kAgentLogout});
  CTIStringMap logout{{L"ID", kAgentLogout}, {L"REASON_CODE", L"HOME"}};
  ui_.OnAgentStateCommand(logout);
  ASSERT_EQ(ui_.requests.size(), 1u);
  EXPECT_EQ(ui_.requests[0], (CTIStringMap{{L"ID", kAgentLogout}, {L"REASON_CODE", L"HOME"}}));
  EXPECT_FALSE(ui_.GetAutoLogin());
}

TEST_F(AgentStateTest, ReadyShowsAgentLinesAndLogs) {
  ui_.Report(kAgentReady, {kAgentReady, kAgentNotReady});
  EXPECT_TRUE(ui_.IsLoggedIn());
  EXPECT_TRUE(ui_.GetLine(1)->GetAllowDialpad());
  // Each of the two fixed lines gets its own cancel, with refresh off.
  EXPECT_EQ(ui_.cancels, (std::vector<std::wstring>{L"1 10 0", L"2 10 0"}));
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIAgent", L"CTILine", L"CTILine", L"CTIPreviousCalls", L"CTILogo"}));
  EXPECT_NE(Last().find(L"LOGGED_IN=\"true\""), std::wstring::npos);
}

TEST_F(AgentStateTest, LogoutHidesEverythingAndShowsTheFilledForm) {
  // The log is answered, so READY moves it to the previous calls. That gives the logout something
  // to clear.
  AddLog(L"c-1", 1, true);
  ui_.Report(kAgentReady, {kAgentReady, kAgentLogout});
  ui_.ShowStatus(true, L"SOMETHING", L"");
  // The login form appears on logout only while connected; the next test leaves this out and gets
  // the logo alone.
  ui_.SetConnected(true);
  ui_.Report(kAgentLogout, {kAgentReady});
  EXPECT_FALSE(ui_.IsLoggedIn());
  EXPECT_FALSE(ui_.GetLine(1)->GetAllowDialpad());
  const std::wstring xml = Last();
  EXPECT_EQ(ChildNames(xml), (Names{L"CTIForm", L"CTILogo"}));
  EXPECT_NE(xml.find(L"LOGGED_IN=\"false\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"<CTIEditBox ID=\"PASSWORD\" PASSWORD=\"true\" VALUE=\"\"/>"), std::wstring::npos);
  EXPECT_EQ(ui_.GetPreviousCalls()->FindCallLog(L"c-1"), nullptr);  // logout clears the previous calls
}

TEST_F(AgentStateTest, LogoutWhileNotConnectedLeavesTheFormHidden) {
  ui_.Report(kAgentLogout, {kAgentReady});
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTILogo"}));
}

TEST_F(AgentStateTest, BusyKeepsCallLogsAndReadySavesTheAnsweredOnes) {
  CCTICallLog* answered = AddLog(L"c-1", 1, true);
  AddLog(L"c-2", 2, false);
  // The id outlives BUSY, since the call is still in progress, and is cleared when READY closes
  // it.
  ui_.SetReasonCodeCallId(L"c-1");
  ui_.Report(kAgentBusy, {kAgentBusy});
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), answered);
  EXPECT_NE(ui_.FindCallLog(L"c-2"), nullptr);
  EXPECT_EQ(ui_.GetReasonCodeCallId(), L"c-1");

  ui_.Report(kAgentReady, {kAgentReady});
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), nullptr);
  EXPECT_EQ(ui_.FindCallLog(L"c-2"), nullptr);
  // The same object is moved, not copied, so pointers to an answered log stay good across the
  // change. The unanswered c-2 is in neither place afterwards.
  EXPECT_EQ(ui_.GetPreviousCalls()->FindCallLog(L"c-1"), answered);
  EXPECT_EQ(ui_.GetPreviousCalls()->FindCallLog(L"c-2"), nullptr);
  EXPECT_EQ(ui_.GetReasonCodeCallId(), L"");
  EXPECT_TRUE(answered->IsVisible());
}

TEST_F(AgentStateTest, WrapupShowsTheWrapupCodesForTheCallOnTheLine) {
  ui_.SetWrapupReasonCodes({{L"SALE", L"Sale"}, {L"NONE'S", L"No sale"}});
  CCTICallLog* log = AddLog(L"c-1", 1, true);
  CCTILine* line = ui_.GetLine(1);
  line->SetCallObjectId(L"c-1");
  line->SetState(kLineOnCall);
  line->StartCallTimer();
  // 65000 ms on the manual clock become the 65 seconds stored in the log when WRAPUP arrives.
  clock_.Advance(65000);
  AddLog(L"c-2", 2, true);  // its line has no call: left alone
  ui_.Report(kAgentWrapup, {kAgentWrapup, kAgentReady});
  EXPECT_EQ(ui_.GetWrapupCallId(), L"c-1");
  EXPECT_EQ(log->GetDuration(), 65);
  EXPECT_EQ(ui_.FindCallLog(L"c-2")->GetDuration(), 0);
  EXPECT_FALSE(ui_.GetLine(1)->GetAllowDialpad());
  const std::wstring xml = Last();
  // Neither the agent menu nor the lines are shown in wrap-up. The code set and the open logs take
  // their place.
  EXPECT_EQ(ChildNames(xml),
            (Names{L"CTIReasonCodeSet", L"CTICallLog", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
  EXPECT_NE(xml.find(L"<CTIReasonCodeSet CALL_OBJECT_ID=\"c-1\" ID=\"REASON_CODE_WRAPUP\">"
                     L"<CTIReasonCode ID=\"NONE\\'S\" LABEL=\"No sale\"/><CTIReasonCode ID=\"SALE\" LABEL=\"Sale\"/>"
                     L"</CTIReasonCodeSet>"),
            std::wstring::npos);
  // WRAPUP keeps the logs for the agent to complete.
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), log);
}

TEST_F(AgentStateTest, ReasonCodeSetsAndTheirOptions) {
  ui_.SetNotReadyReasonCodes({{L"LUNCH", L"Lunch"}});
  ui_.SetLogoutReasonCodes({{L"HOME", L"Home"}});
  ui_.SetWrapupReasonCodes({{L"SALE", L"Sale"}});
  ui_.SetWrapupCallId(L"w-1");
  // The log exists from here on, yet the not-ready page leaves it out; the wrap-up page shows it.
  AddLog(L"c-1", 1, true);

  ui_.ShowNotReadyReasonCodes();
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIReasonCodeSet", L"CTILogo"}));
  EXPECT_NE(Last().find(L"<CTIReasonCodeSet CALL_OBJECT_ID=\"w-1\" ID=\"REASON_CODE_NOT_READY\">"), std::wstring::npos);

  // The reason code call id takes precedence. Until it is set the sets carry the wrap-up id w-1,
  // and afterwards r-1, although w-1 is still stored.
  ui_.SetReasonCodeCallId(L"r-1");
  ui_.ShowLogoutReasonCodes();
  EXPECT_NE(Last().find(L"<CTIReasonCodeSet CALL_OBJECT_ID=\"r-1\" ID=\"REASON_CODE_LOGOUT\">"), std::wstring::npos);

  ui_.SetShowWrapupSave(true);
  // The flag works in reverse on the page: false makes the set offer NONE, true removes SHOW_NONE.
  ui_.SetShowWrapup(false);
  ui_.ShowWrapupReasonCodes();
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIReasonCodeSet", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
  EXPECT_NE(Last().find(L"ID=\"REASON_CODE_WRAPUP\" SHOW_NONE=\"true\" SHOW_SAVE=\"true\">"), std::wstring::npos);

  ui_.SetShowWrapupSave(false);
  ui_.SetShowWrapup(true);
  ui_.ShowWrapupReasonCodes();
  EXPECT_NE(Last().find(L"ID=\"REASON_CODE_WRAPUP\">"), std::wstring::npos);
}

TEST_F(AgentStateTest, WrapupChoiceBecomesTheDisposition) {
  CCTICallLog* log = AddLog(L"c-1", 1, true);
  ui_.SetWrapupReasonCodes({{L"SALE", L"Sale"}});
  ui_.ShowWrapupReasonCodes();
  CTIStringMap choice{{L"ID", L"SALE"}, {L"CALL_OBJECT_ID", L"c-1"}};
  // The log is looked up by CALL_OBJECT_ID and takes the chosen ID as its disposition, while the
  // set marks the code as selected.
  ui_.OnReasonCodeWrapupCommand(choice);
  EXPECT_EQ(log->GetDisposition(), L"SALE");
  ui_.UIRefresh();
  EXPECT_NE(Last().find(L"<CTIReasonCode ID=\"SALE\" LABEL=\"Sale\" SELECTED=\"true\"/>"), std::wstring::npos);

  CTIStringMap none{{L"ID", kReasonCodeNone}, {L"CALL_OBJECT_ID", L"c-1"}};
  ui_.OnReasonCodeWrapupCommand(none);
  EXPECT_EQ(none.at(L"ID"), L"");  // written back for an adapter
  EXPECT_EQ(log->GetDisposition(), L"");
  ui_.UIRefresh();
  // An empty selection removes the attribute altogether, so not even SELECTED false may remain.
  EXPECT_EQ(Last().find(L"SELECTED="), std::wstring::npos);

  CTIStringMap other{{L"ID", L"SALE"}, {L"CALL_OBJECT_ID", L"c-9"}};
  ui_.OnReasonCodeWrapupCommand(other);  // no log: only the selection changes
  EXPECT_EQ(log->GetDisposition(), L"");
}

TEST_F(AgentStateTest, AnExceptionLeavesTheLockReleased) {
  // Fails in the middle of the state change. The depth is zero afterwards only if every lock taken
  // on the way was given back while the exception passed through.
  struct Throwing : cti_test::LockCounting<CCTIUserInterface> {
    using LockCounting::LockCounting;
    void HideLineMessages() override { platform::com::IssueError(E_FAIL); }
  };
  Throwing ui(&callback_, 1);
  ui.CreateControls();
  EXPECT_THROW(ui.OnAgentStateChange(kAgentReady), platform::com::ComError);
  EXPECT_EQ(ui.depth, 0);
}

TEST_F(AgentStateTest, AgentAccessorsWithoutControls) {
  // CreateControls is not called, so there is no agent to hold a state. The setters do nothing and
  // the getter returns an empty string instead of failing.
  AgentUI bare(&callback_, 1);
  EXPECT_EQ(bare.GetAgentState(), L"");
  bare.AddAgentState(L"LUNCH", 5, L"");
  bare.SetAvailableAgentStates(kAgentReady, {kAgentReady});
  EXPECT_EQ(bare.GetAgentState(), L"");
  ui_.AddAgentState(L"LUNCH", 5, L"Lunch");
  ui_.SetAvailableAgentStates(L"LUNCH", {L"LUNCH"});
  EXPECT_EQ(ui_.GetAgentState(), L"LUNCH");
}

}  // namespace
