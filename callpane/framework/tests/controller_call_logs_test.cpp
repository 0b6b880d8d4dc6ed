// The controller's call logs: one for every call, their subject, the road
// through the end of the call and the wrap-up to the CRM and the previous
// calls, and the page's commands that edit them.
#include <gtest/gtest.h>

#include "callpane/framework/tests/controller_fixture.h"

namespace cti_test {
namespace {

using Names = std::vector<std::wstring>;

// Each test starts with a controller of one fixed line, a CRM session, a ready agent and one
// contact. A log that Ring() or Answered() returned stays the same object when it moves to the
// previous calls, so the tests can go on reading it through the pointer after the call has ended.
class CallLogsTest : public ControllerTest<> {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The layout goes in before Connect(), because opening the CRM session is what reads it.
    AddLayout();
    ada_ = crm_->AddRecord(L"Contact",
                           {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}, {L"Phone", L"(415) 555-0101"}});
    // The call logs keep the first 15 characters of a record id: the tests hand in ada_ and expect
    // ada15_ back.
    ada15_ = ada_.substr(0, 15);
    Connect();
  }
  // Has to run again after Recreate(), since the new controller has its own data access, with no
  // session yet. The template is set after ConnectCrm(), so that it is the one in force whatever
  // the session brought.
  void Connect() {
    ConnectCrm();
    ui_->Datagate().SetCallLogSubjectFormat(L"Call {0} {1}");
    ui_->SetConnected(true);
    ui_->Report(kAgentReady);
  }
  CCTICallLog* Ring(const std::wstring& call_id, const std::wstring& ani = L"1001", int line = 0) {
    CTIStringMap info{{L"ANI", ani}};
    ui_->OnCallRinging(call_id, kCallInbound, true, true, info, {}, line);
    return ui_->FindCallLog(call_id);
  }
  CCTICallLog* Answered(const std::wstring& call_id, int line = 0) {
    CCTICallLog* log = Ring(call_id, L"1001", line);
    ui_->OnCallEstablished(call_id);
    return log;
  }
  // Names no call, so the controller decides which logs get the record and in which of them it is
  // selected.
  void AddAda() {
    Send(L"ADD_LOG_OBJECT", {{L"ID", ada_},
                             {L"OBJECT_LABEL", L"Contact"},
                             {L"OBJECT_NAME", L"Ada Lovelace"},
                             {L"ENTITY_NAME", L"CONTACT"}});
  }
  // The who entries of a call log (without the no-who entry), a selected one
  // marked with "*".
  Names Whos(CCTICallLog& log) {
    // Reads the rendered log, so that the checks cover what the page is given. Both lists come
    // from the same XPath in document order, and a node without the attribute yields an empty
    // string, so index i is the same entry in both.
    const std::wstring xml = Render(log);
    Names whos;
    const Names ids = AttributesAt(xml, L"/CTICallLog/CTIWho", L"ID");
    const Names selected = AttributesAt(xml, L"/CTICallLog/CTIWho", L"SELECTED");
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != L"WHO_NONE") whos.push_back(ids[i] + (selected[i] == L"true" ? L"*" : L""));
    }
    return whos;
  }

  std::wstring ada_;
  std::wstring ada15_;
};

TEST_F(CallLogsTest, EveryCallGetsItsCallLog) {
  CCTICallLog* incoming = Ring(L"c-1");
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(incoming->GetCallObjectId(), L"c-1");
  EXPECT_EQ(incoming->GetLine(), 1);
  EXPECT_EQ(incoming->GetCallType(), kCallInbound);
  EXPECT_TRUE(incoming->IsOpen());
  EXPECT_FALSE(incoming->IsEstablished());
  EXPECT_FALSE(incoming->IsVisible());
  // The log exists while the call rings but is not visible yet, so the document has no CTICallLog
  // element.
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIAgent", L"CTILine", L"CTIPreviousCalls", L"CTILogo"}));

  const CTIStringMap dialled{{L"DNIS", L"1002"}};
  EXPECT_EQ(ui_->OnCallDialing(L"c-2", dialled, false, true, 0), 2);
  CCTICallLog* outgoing = ui_->FindCallLog(L"c-2");
  ASSERT_NE(outgoing, nullptr);
  EXPECT_EQ(outgoing->GetCallType(), kCallOutbound);
  EXPECT_EQ(outgoing->GetLine(), 2);

  // Not asked for: none.
  CTIStringMap info{{L"ANI", L"1003"}};
  ui_->OnCallRinging(L"c-3", kCallInbound, false, false, info, {}, 0);
  EXPECT_EQ(ui_->FindCallLog(L"c-3"), nullptr);
}

TEST_F(CallLogsTest, AUserWhoCannotCreateTasksGetsNoCallLogs) {
  // SetUp() has already opened a session with the right to create logs. The access is changed
  // first and the controller rebuilt and connected after it, because the right is read when the
  // session opens.
  crm_->SetAccess(user_, L"Task", true, false);
  Recreate(1);
  Connect();
  EXPECT_FALSE(ui_->GetDatagate()->CanCreateCallLogs());
  EXPECT_EQ(Ring(L"c-1"), nullptr);
  const CTIStringMap dialled{{L"DNIS", L"1002"}};
  ui_->OnCallDialing(L"c-2", dialled, false, true, 0);
  EXPECT_EQ(ui_->FindCallLog(L"c-2"), nullptr);
}

TEST_F(CallLogsTest, TheSubjectComesFromTheTemplate) {
  Recreate(1);                     // no CRM session: the template is the test's alone
  clock_.SetUtcMs(1772723262000);  // 2026-03-05 15:07:42 UTC, the clock's zone
  struct Case {
    const wchar_t* format;
    const wchar_t* subject;
  };
  // {0} becomes the date and {1} the time on a 12-hour clock, without leading zeros or seconds:
  // 15:07:42 gives 3:07 PM. A placeholder may be repeated or left out, and an empty template gives
  // an empty subject.
  for (const Case& c :
       {Case{L"Call {0} {1}", L"Call 3/5/2026 3:07 PM"}, Case{L"Inbound call", L"Inbound call"},
        Case{L"{0} and {0}", L"3/5/2026 and 3/5/2026"}, Case{L"{1}{1}", L"3:07 PM3:07 PM"}, Case{L"", L""}}) {
    ui_->Datagate().SetCallLogSubjectFormat(c.format);
    // The call id is the same for each row, so the subject has to be built anew from the template
    // just set, not taken from an earlier log of that call.
    EXPECT_EQ(ui_->CreateCallLog(1, L"c-1", kCallInbound)->GetLabel(), c.subject) << platform::WideToUtf8(c.format);
  }
  ui_->Datagate().SetCallLogSubjectFormat(L"Call {0} {1}");
  clock_.SetUtcMs(1767225600000);  // midnight and noon are 12
  EXPECT_EQ(ui_->CreateCallLog(1, L"c-2", kCallInbound)->GetLabel(), L"Call 1/1/2026 12:00 AM");
  clock_.SetUtcMs(1767225600000 + 12 * 3600000);
  EXPECT_EQ(ui_->CreateCallLog(1, L"c-3", kCallInbound)->GetLabel(), L"Call 1/1/2026 12:00 PM");
}

TEST_F(CallLogsTest, AnAnsweredCallShowsItsLog) {
  CCTICallLog* log = Answered(L"c-1");
  EXPECT_TRUE(log->IsEstablished());
  EXPECT_TRUE(log->IsVisible());
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIAgent", L"CTILine", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTICallLog", L"CALL_OBJECT_ID"), L"c-1");
}

TEST_F(CallLogsTest, ASearchAtOnceFillsTheCallLog) {
  // With this option off the search is done by the time OnCallRinging() returns, so the result can
  // be checked without pumping messages.
  ui_->SetOption3(false);
  // The bare digits find the contact stored as (415) 555-0101.
  CCTICallLog* log = Ring(L"c-1", L"4155550101");
  ASSERT_NE(log, nullptr);
  // One record: selected, and handed to the telephony call.
  EXPECT_EQ(log->GetWhoId(), ada15_);
  // The fixture records a removed attribute as "-NAME" and a set one as "NAME=value". Selecting a
  // who first removes LOG_WHAT and then sets LOG_WHO to the entity name and the 15-character id.
  EXPECT_EQ(ui_->call_attributes, (Names{L"c-1 -LOG_WHAT", L"c-1 LOG_WHO=CONTACT:" + ada15_}));
}

TEST_F(CallLogsTest, TheEndOfACallSavesItsLogOrKeepsItForTheWrapup) {
  CCTICallLog* log = Answered(L"c-1");
  clock_.Advance(65000);
  // The second argument asks for the log to be saved at once. A saved log leaves the calls in
  // progress, so FindCallLog() on the controller gives null and the previous calls hold the same
  // object. The clock moved 65000 ms, which makes a duration of 65 seconds.
  ui_->OnCallEnd(L"c-1", true);
  // Saved: to the CRM and into the previous calls.
  EXPECT_EQ(ui_->Datagate().saved_logs, (std::vector<CCTICallLog*>{log}));
  EXPECT_EQ(ui_->FindCallLog(L"c-1"), nullptr);
  EXPECT_EQ(ui_->GetPreviousCalls()->FindCallLog(L"c-1"), log);
  EXPECT_EQ(log->GetDuration(), 65);
  EXPECT_EQ(log->GetCallType(), kCallInbound);
  // Detached from the call: changes no longer reach it.
  ui_->call_attributes.clear();
  log->SetComments(L"later");
  EXPECT_TRUE(ui_->call_attributes.empty());

  // In WRAPUP, or without "save now", the log stays for the agent.
  ui_->SetAvailableAgentStates(kAgentWrapup, {kAgentWrapup});
  CCTICallLog* wrapup = Answered(L"c-2");
  // The same argument as for c-1, but in WRAPUP it does not save the log.
  ui_->OnCallEnd(L"c-2", true);
  EXPECT_EQ(ui_->FindCallLog(L"c-2"), wrapup);
  ui_->Report(kAgentBusy);
  CCTICallLog* later = Answered(L"c-3");
  ui_->OnCallEnd(L"c-3", false);
  EXPECT_EQ(ui_->FindCallLog(L"c-3"), later);
  // The one save is that of c-1; c-2 and c-3 are still waiting with the controller.
  EXPECT_EQ(ui_->Datagate().saved_logs.size(), 1u);
  EXPECT_TRUE(ui_->GetPreviousCalls()->IsVisible());
}

TEST_F(CallLogsTest, AnUnansweredCallLeavesNoRecord) {
  ASSERT_NE(Ring(L"c-1"), nullptr);
  // Even with saving asked for, a call that was never established loses its log: it goes neither
  // to the CRM nor to the previous calls.
  ui_->OnCallEnd(L"c-1", true);
  EXPECT_EQ(ui_->FindCallLog(L"c-1"), nullptr);
  EXPECT_EQ(ui_->GetPreviousCalls()->FindCallLog(L"c-1"), nullptr);
  EXPECT_TRUE(ui_->Datagate().saved_logs.empty());
}

TEST_F(CallLogsTest, TheWrapupRoad) {
  ui_->SetWrapupReasonCodes({{L"SALE", L"Sale"}, {L"NO_SALE", L"No sale"}});
  CCTICallLog* log = Answered(L"c-1");
  clock_.Advance(30000);
  // Saving at once is asked for only when no wrap-up is to be shown. Here reason codes are set,
  // and the log has to outlast the call so that the codes and comments can still be entered in it.
  ui_->OnCallEnd(L"c-1", !ui_->GetShowWrapup());
  ui_->Report(kAgentWrapup);
  // The wrap-up codes of the ended call, with its log.
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIReasonCodeSet", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIReasonCodeSet", L"CALL_OBJECT_ID"), L"c-1");

  Send(L"REASON_CODE_WRAPUP", {{L"ID", L"SALE"}, {L"CALL_OBJECT_ID", L"c-1"}});
  EXPECT_EQ(log->GetDisposition(), L"SALE");
  // The count is taken before the comment is sent, to show that UPDATE_COMMENTS answers with no
  // document, unlike the other page commands here.
  const size_t documents = Documents();
  Send(L"UPDATE_COMMENTS", {{L"CALL_OBJECT_ID", L"c-1"}, {L"VALUE", L"Wants a quote"}});
  EXPECT_EQ(log->GetComments(), L"Wants a quote");
  EXPECT_EQ(Documents(), documents);
  // No call is in progress any more, so the record goes to the log in wrap-up.
  AddAda();
  EXPECT_EQ(log->GetWhoId(), ada15_);

  // Leaving WRAPUP saves the log; the CRM's record id comes back later.
  ui_->Report(kAgentReady);
  EXPECT_EQ(ui_->Datagate().saved_logs, (std::vector<CCTICallLog*>{log}));
  EXPECT_EQ(ui_->GetPreviousCalls()->FindCallLog(L"c-1"), log);
  EXPECT_EQ(log->GetDuration(), 30);
  ui_->OnCallLogSaved(L"c-1", L"00T5g000000001AAA");
  EXPECT_EQ(log->GetId(), L"00T5g000000001AAA");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIPreviousCalls/CTICallLog", L"ID"), L"00T5g000000001AAA");
}

TEST_F(CallLogsTest, ThePreviousCallsKeepTheNewestFive) {
  // Six calls end one after the other; the sixth pushes out c-1, and c-2 to c-6 remain.
  for (int n = 1; n <= 6; ++n) {
    const std::wstring call_id = L"c-" + std::to_wstring(n);
    Answered(call_id);
    ui_->OnCallEnd(call_id, true);
  }
  CCTIPreviousCalls* previous = ui_->GetPreviousCalls();
  EXPECT_EQ(previous->FindCallLog(L"c-1"), nullptr);
  for (int n = 2; n <= 6; ++n) EXPECT_NE(previous->FindCallLog(L"c-" + std::to_wstring(n)), nullptr);
  const size_t documents = Documents();
  ui_->OnCallLogSaved(L"c-1", L"00T5g000000001AAA");  // pushed out: nothing to mark
  EXPECT_EQ(Documents(), documents + 1);
  // Five logs are kept but three are rendered. None has a record id yet, so each gives an empty
  // string; an id written to the wrong log would show here.
  EXPECT_EQ(AttributesAt(Last(), L"/*/CTIPreviousCalls/CTICallLog", L"ID"), (Names{L"", L"", L""}));
  ui_->OnCallLogSaved(L"c-6", L"00T5g000000006AAA");
  EXPECT_EQ(previous->FindCallLog(L"c-6")->GetId(), L"00T5g000000006AAA");
}

TEST_F(CallLogsTest, AnAddedRecordIsSelectedInTheCallsInProgress) {
  Recreate(2);
  Connect();
  CCTICallLog* held = Answered(L"c-1", 1);
  CCTICallLog* active = Answered(L"c-2", 2);
  // Holding c-1 leaves c-2 as the active call. Both logs are given the record, but it is selected
  // in the active one alone.
  ui_->OnCallHeld(L"c-1");
  ui_->call_attributes.clear();
  AddAda();
  EXPECT_EQ(Whos(*active), (Names{ada15_ + L"*"}));
  EXPECT_EQ(Whos(*held), (Names{ada15_}));
  // The selection reaches the active call's attached data.
  EXPECT_EQ(ui_->call_attributes, (Names{L"c-2 -LOG_WHAT", L"c-2 LOG_WHO=CONTACT:" + ada15_}));
  // One agent, two lines, two call logs, the previous calls and the logo make seven.
  EXPECT_EQ(ChildNames(Last()).size(), 7u);  // rendered

  // A held call on the only line is still in progress.
  Recreate(1);
  Connect();
  CCTICallLog* only = Answered(L"c-3", 1);
  ui_->OnCallHeld(L"c-3");
  AddAda();
  EXPECT_EQ(Whos(*only), (Names{ada15_ + L"*"}));
}

TEST_F(CallLogsTest, AnAddedRecordIsSelectedInTheCallInWrapup) {
  Recreate(2);
  Connect();
  CCTICallLog* first = Answered(L"c-1", 1);
  CCTICallLog* second = Answered(L"c-2", 2);
  ui_->OnCallEnd(L"c-1", false);
  ui_->OnCallEnd(L"c-2", false);
  ui_->Report(kAgentWrapup);
  // Both calls have ended unsaved, and the one that ended last is the one in wrap-up. The
  // selection below depends on this, so the test stops here if it does not hold.
  ASSERT_EQ(ui_->GetWrapupCallId(), L"c-2");
  AddAda();
  EXPECT_EQ(Whos(*second), (Names{ada15_ + L"*"}));
  EXPECT_EQ(Whos(*first), (Names{ada15_}));
}

TEST_F(CallLogsTest, TheAgentSelectsTheRecordsOfACallLog) {
  CCTICallLog* log = Answered(L"c-1");
  std::wstring id = ada_;
  log->AddLogObject(id, L"Contact", L"Ada Lovelace", L"CONTACT", false, false);
  // The record was added under its full id and is selected by the 15-character one, the form in
  // which the page is given it.
  Send(L"SELECT_LOG_OBJECT", {{L"CALL_OBJECT_ID", L"c-1"}, {L"ID", ada15_}});
  EXPECT_EQ(log->GetWhoId(), ada15_);
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTICallLog/CTIWho[@ID='" + ada15_ + L"']", L"SELECTED"), L"true");
  // WHO_NONE is the entry for no person: selecting it empties the who id.
  Send(L"SELECT_LOG_OBJECT", {{L"CALL_OBJECT_ID", L"c-1"}, {L"ID", L"WHO_NONE"}});
  EXPECT_EQ(log->GetWhoId(), L"");
  // Another call, or none: only rendered.
  const size_t documents = Documents();
  // A command that finds no log changes nothing but still sends one document, so the two add two.
  Send(L"SELECT_LOG_OBJECT", {{L"CALL_OBJECT_ID", L"c-9"}, {L"ID", ada15_}});
  Send(L"SELECT_LOG_OBJECT", {{L"ID", ada15_}});
  EXPECT_EQ(Documents(), documents + 2);
  EXPECT_EQ(log->GetWhoId(), L"");
}

TEST_F(CallLogsTest, TwistiesFoldTheLogsAndThePreviousCalls) {
  CCTICallLog* log = Answered(L"c-1");
  // A call log's twisty goes by its line number, here 1 for c-1, and that of the previous calls by
  // the word PREVIOUS in exactly this case. Logs start open, the previous calls closed.
  Send(L"TOGGLE_TWISTY", {{L"ID", L"1"}});
  EXPECT_FALSE(log->IsOpen());
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTICallLog", L"OPEN"), L"false");
  Send(L"TOGGLE_TWISTY", {{L"ID", L"1"}});
  EXPECT_TRUE(log->IsOpen());

  Send(L"TOGGLE_TWISTY", {{L"ID", L"PREVIOUS"}});
  EXPECT_TRUE(ui_->GetPreviousCalls()->IsOpen());
  Send(L"TOGGLE_TWISTY", {{L"ID", L"PREVIOUS"}});
  EXPECT_FALSE(ui_->GetPreviousCalls()->IsOpen());

  const size_t documents = Documents();
  Send(L"TOGGLE_TWISTY", {{L"ID", L"2"}});  // no log on line 2
  Send(L"TOGGLE_TWISTY", {{L"ID", L"previous"}});
  EXPECT_EQ(Documents(), documents + 2);
  EXPECT_TRUE(log->IsOpen());
  EXPECT_FALSE(ui_->GetPreviousCalls()->IsOpen());
}

TEST_F(CallLogsTest, CommentsReachTheCallWhileItLasts) {
  CCTICallLog* log = Answered(L"c-1");
  ui_->call_attributes.clear();
  Send(L"UPDATE_COMMENTS", {{L"CALL_OBJECT_ID", L"c-1"}, {L"VALUE", L"Call back Monday"}});
  EXPECT_EQ(log->GetComments(), L"Call back Monday");
  EXPECT_TRUE(log->IsModified());
  EXPECT_EQ(ui_->call_attributes, (Names{L"c-1 COMMENTS=Call back Monday"}));
  // Once saved the log is out of reach of the command.
  ui_->OnCallEnd(L"c-1", true);
  const size_t documents = Documents();
  // The command looks among the calls in progress, and c-1 is now with the previous calls. Neither
  // the unknown call nor the missing id changes the log or sends a document.
  Send(L"UPDATE_COMMENTS", {{L"CALL_OBJECT_ID", L"c-1"}, {L"VALUE", L"changed"}});
  Send(L"UPDATE_COMMENTS", {{L"VALUE", L"no call"}});
  EXPECT_EQ(log->GetComments(), L"Call back Monday");
  EXPECT_EQ(Documents(), documents);
}

TEST_F(CallLogsTest, ARecordAddedForACall) {
  CCTICallLog* log = Answered(L"c-1");
  ui_->AddLogObjectForCall(L"c-1", ada_, L"Contact", L"Ada Lovelace", L"CONTACT", false);
  EXPECT_EQ(log->GetWhoId(), ada15_);
  // The record goes to the named call or nowhere: c-9 has no log, and the account must not end up
  // as the what of c-1 instead.
  ui_->AddLogObjectForCall(L"c-9", L"001000000000001", L"Account", L"Northwind", L"ACCOUNT", false);
  EXPECT_EQ(log->GetWhatId(), L"");
}

}  // namespace
}  // namespace cti_test
