// The call events of the controller: lines for new calls, parties and the
// party cache, the CRM searches of a call, timers, and what each event leaves
// on the line.
#include <gtest/gtest.h>

#include "callpane/framework/tests/controller_fixture.h"

namespace cti_test {
namespace {

using Names = std::vector<std::wstring>;

// Gives each test a connected controller with one fixed line, a READY agent, one contact and one
// user in the test CRM. Tests that need more lines recreate the controller first.
class CallsTest : public ControllerTest<> {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    AddLayout();
    // The stored phone number has punctuation while the calls report plain digits. The searches
    // that expect this contact therefore rely on the CRM's phone matching, not on equal text.
    ada_ = crm_->AddRecord(
        L"Contact",
        {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}, {L"Title", L"CTO"}, {L"Phone", L"(415) 555-0101"}});
    // The user who hands calls over in the transfer and conference tests. The extension 2001 is
    // the ANI those calls arrive with.
    agent_two_ = crm_->AddRecord(
        L"User", {{L"Username", L"agent.two@na1.test"}, {L"Name", L"Agent Two"}, {L"Extension", L"2001"}});
    ConnectCrm();
    ui_->SetConnected(true);
    ui_->Report(kAgentReady);  // lines visible
    // Runs last, so that the statements sent while connecting are not counted as those of a test.
    crm_->ClearJournal();
  }
  // Ringing as the telephony adapter reports an incoming call.
  int Ring(const std::wstring& call_id, const std::wstring& ani, int line = 0, CTIStringMap attached = {},
           bool search = true) {
    CTIStringMap info{{L"ANI", ani}};
    return ui_->OnCallRinging(call_id, kCallInbound, search, true, info, attached, line);
  }
  // The party elements of the line in the last document.
  std::vector<std::wstring> Parties(int line, const std::wstring& attribute = L"ANI") {
    // Returns one value per party in document order, with an empty string where the attribute is
    // empty. Pass TYPE to see how each party came to the call.
    return AttributesAt(Last(), L"/*/CTILine[@LINE_NUMBER='" + std::to_wstring(line) + L"']/CTIParty", attribute);
  }

  // What the number searches of incoming calls return.
  static std::wstring InboundReturning() {
    // The tail of the expected search statement, kept in one place. It lists the objects and
    // fields of the inbound layout.
    return L" IN PHONE FIELDS RETURNING ACCOUNT(Phone,Name,Id),CASE(CaseNumber,Subject,Id),"
           L"CONTACT(Phone,Title,FirstName,LastName,Id)";
  }

  std::wstring ada_;
  std::wstring agent_two_;
};

TEST_F(CallsTest, ARingingCallTakesTheFirstFreeFixedLine) {
  // Shown beforehand, so the later check proves that ringing leaves buttons alone.
  ui_->SetLineButtons(1, {kButtonAnswer}, false);
  CTIStringMap info{{L"ANI", L"4155550101"}, {L"DNIS", L"8005550199"}, {L"QUEUE", L"Sales"}};
  const size_t documents = Documents();
  EXPECT_EQ(ui_->OnCallRinging(L"c-1", kCallInbound, true, true, info, {}, 0), 1);
  // The line, the party and the fields all change, yet the event renders once. An extra document
  // would mean that a half-updated state was shown.
  EXPECT_EQ(Documents(), documents + 1);

  CCTILine* line = ui_->GetLine(1);
  EXPECT_EQ(line->GetState(), kLineRinging);
  EXPECT_EQ(line->GetCallObjectId(), L"c-1");
  EXPECT_EQ(line->GetCallType(), kCallInbound);
  EXPECT_FALSE(line->GetAllowDialpad());
  // The base events leave the buttons and the agent state to the adapter.
  EXPECT_TRUE(line->GetButton(kButtonAnswer)->IsVisible());
  EXPECT_EQ(ui_->GetAgentState(), kAgentReady);

  EXPECT_EQ(Parties(1), (Names{L"4155550101"}));
  EXPECT_EQ(Parties(1, L"TYPE"), (Names{L""}));
  // The info fields in the order of the inbound layout; QUEUE has no label.
  EXPECT_EQ(AttributesAt(Last(), L"//CTIParty/CTIInfoField", L"ID"), (Names{L"ANI", L"DNIS"}));
  EXPECT_EQ(AttributeAt(Last(), L"//CTILine/CTIStaticText", L"ID"), std::nullopt);  // message hidden

  // The search goes to the search worker.
  ASSERT_EQ(ui_->Datagate().async_searches.size(), 1u);
  const RecordingDatagate::AsyncSearch& search = ui_->Datagate().async_searches[0];
  EXPECT_EQ(search.call_id, L"c-1");
  EXPECT_EQ(search.call_type, kLayoutInbound);
  EXPECT_EQ(search.number, L"4155550101");
  EXPECT_TRUE(search.attached_data.empty());
  // True marks a search by the caller's number. The search for an agent who hands a call over
  // passes false.
  EXPECT_TRUE(search.by_number);
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: Call ID c-1, line 0.\n"));
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: Performing search.\n"));
}

TEST_F(CallsTest, AnInternalCallUsesTheInternalLayout) {
  CTIStringMap info{{L"ANI", L"2001"}, {L"DNIS", L"2002"}};
  ui_->OnCallRinging(L"c-1", kCallInternal, true, true, info, {}, 0);
  // The internal layout puts DNIS ahead of ANI, the reverse of the inbound one, which shows that
  // the call type picked the layout.
  EXPECT_EQ(AttributesAt(Last(), L"//CTIParty/CTIInfoField", L"ID"), (Names{L"DNIS", L"ANI"}));
  EXPECT_EQ(ui_->Datagate().async_searches.at(0).call_type, kLayoutInternal);
  EXPECT_EQ(ui_->GetLine(1)->GetCallType(), kCallInternal);
}

TEST_F(CallsTest, TheLineOfANewCall) {
  Recreate(2);
  ui_->Report(kAgentReady);
  ui_->GetLine(2)->SetState(kLineOnCall);
  // A line named by number is used whatever its state.
  EXPECT_EQ(Ring(L"c-1", L"1001", 2), 2);
  EXPECT_EQ(ui_->GetLine(2)->GetCallObjectId(), L"c-1");
  // A number that names no line: the first free fixed line.
  EXPECT_EQ(Ring(L"c-2", L"1002", 7), 1);
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: Putting call on next available fixed line.\n"));
  // No free fixed line: a new virtual line, visible at once.
  EXPECT_EQ(Ring(L"c-3", L"1003"), 3);
  CCTILine* virtual_line = ui_->GetLine(3);
  ASSERT_NE(virtual_line, nullptr);
  EXPECT_FALSE(virtual_line->IsFixed());
  EXPECT_EQ(virtual_line->GetCallObjectId(), L"c-3");
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: No available fixed lines, creating virtual line.\n"));
  EXPECT_EQ(Parties(3), (Names{L"1003"}));
  // Dialing chooses the same way.
  CTIStringMap info{{L"DNIS", L"1004"}};
  EXPECT_EQ(ui_->OnCallDialing(L"c-4", info, false, false, 0), 4);
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallDialing: No available fixed lines, creating virtual line.\n"));
}

TEST_F(CallsTest, WithoutAnyLineTheEventFails) {
  // With zero fixed lines and no way to create a virtual one, both sources of a line fail.
  struct NoVirtualLines : TestUI {
    using TestUI::TestUI;
    CCTILine* CreateVirtualLine(const std::wstring&) override { return nullptr; }
  };
  NoVirtualLines ui(&callback_, 0);
  ui.CreateControls();
  const size_t documents = Documents();
  CTIStringMap info{{L"ANI", L"1001"}};
  // Zero means failure, as line numbers start at 1. The event stops there: nothing is rendered and
  // no search is started.
  EXPECT_EQ(ui.OnCallRinging(L"c-9", kCallInbound, true, true, info, {}, 4), 0);
  CTIStringMap dialed{{L"DNIS", L"1001"}};
  EXPECT_EQ(ui.OnCallDialing(L"c-9", dialed, true, true, 0), 0);
  EXPECT_EQ(Documents(), documents);
  EXPECT_TRUE(ui.Datagate().async_searches.empty());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: Could not find line to put call on!  Line 4, Call ID c-9.\n"));
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallDialing: Could not find line to put call on!  Line 0, Call ID c-9.\n"));
}

TEST_F(CallsTest, MissingNumbersOnlyWarn) {
  CTIStringMap info;
  EXPECT_EQ(ui_->OnCallRinging(L"c-1", kCallInbound, false, false, info, {}, 0), 1);
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: Warning: OnCallRinging was called with no ANI info field.\n"));
  EXPECT_EQ(Parties(1), (Names{L""}));
  // The caller's number of a transferred call is enough.
  log_start_ += NewLog().size();
  Recreate(1);
  CTIStringMap empty;
  ui_->OnCallRinging(L"c-2", kCallInbound, false, false, empty, {{L"ORIGINAL_ANI", L"1001"}}, 0);
  EXPECT_FALSE(Logged(L"Warning"));
  CTIStringMap no_dnis;
  ui_->OnCallDialing(L"c-3", no_dnis, false, false, 0);
  EXPECT_TRUE(
      Logged(L"CCTIUserInterface::OnCallDialing: Warning: OnCallDialing was called with no DNIS info field.\n"));
}

TEST_F(CallsTest, TwoCallsOnOneFixedLine) {
  Ring(L"c-1", L"1001");
  // The single fixed line is taken, so this call gets a virtual line.
  EXPECT_EQ(Ring(L"c-2", L"1002"), 2);
  ASSERT_EQ(ui_->GetLineCount(), 2);
  ui_->OnCallEstablished(L"c-1");
  ui_->OnCallEnd(L"c-1", true);
  // The fixed line is reset and stays.
  EXPECT_EQ(ui_->GetLineCount(), 2);
  CCTILine* fixed = ui_->GetLine(1);
  EXPECT_EQ(fixed->GetState(), kLineOpen);
  EXPECT_EQ(fixed->GetPartyCount(), 0);
  EXPECT_EQ(fixed->GetCallObjectId(), L"");
  EXPECT_TRUE(fixed->GetAllowDialpad());
  // The ended call becomes the one to wrap up, even though another call is still ringing.
  EXPECT_EQ(ui_->GetWrapupCallId(), L"c-1");
  // The second line still shows its caller: the cache keeps the parties.
  CCTIParty* second = ui_->GetLine(2)->GetFirstParty();
  // Asking for a number already in the cache returns the existing party, and the requested type is
  // ignored: it stays NONE.
  EXPECT_EQ(ui_->CreateParty(L"1002", kPartyConferencedParty), second);
  EXPECT_EQ(second->GetType(), kPartyNone);
  ui_->OnCallEnd(L"c-2", true);
  // The virtual line is gone; with every line idle the cache is emptied.
  EXPECT_EQ(ui_->GetLineCount(), 1);
  EXPECT_EQ(ui_->GetLine(2), nullptr);
  // The type now comes out as requested, which proves that a new party was made. A cached one
  // would still have NONE.
  EXPECT_EQ(ui_->CreateParty(L"1002", kPartyConferencedParty)->GetType(), kPartyConferencedParty);
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIAgent", L"CTILine", L"CTIPreviousCalls", L"CTILogo"}));
}

TEST_F(CallsTest, EndingAVirtualLineRenumbersTheLaterOnes) {
  Recreate(3);
  ui_->Report(kAgentReady);
  // Calls 1 to 3 fill the fixed lines, and calls 4 and 5 get virtual lines.
  for (int n = 1; n <= 5; ++n) Ring(L"c-" + std::to_wstring(n), L"100" + std::to_wstring(n));
  ASSERT_EQ(ui_->GetLineCount(), 5);
  auto* log = new CCTICallLog(ui_.get(), L"Call", 5, true);
  log->SetCallObjectId(L"c-5");
  ui_->AddCallLog(log);
  CCTILine* fifth = ui_->GetLine(5);
  ui_->OnCallEnd(L"c-4", true);
  EXPECT_EQ(ui_->GetLineCount(), 4);
  EXPECT_EQ(ui_->GetLine(4), fifth);
  EXPECT_EQ(fifth->GetCallObjectId(), L"c-5");
  EXPECT_EQ(log->GetLine(), 4);
  EXPECT_EQ(ui_->GetLine(5), nullptr);
  EXPECT_EQ(AttributesAt(Last(), L"/*/CTILine", L"LINE_NUMBER"), (Names{L"1", L"2", L"3", L"4"}));
}

TEST_F(CallsTest, OnlyVirtualLinesAreDestroyed) {
  CCTILine* fixed = ui_->GetLine(1);
  // A fixed line is refused with a log entry and stays in the list.
  ui_->DestroyVirtualLine(fixed);
  EXPECT_EQ(ui_->GetLine(1), fixed);
  EXPECT_TRUE(Logged(L"CCTIUserInterface::DestroyVirtualLine: Cannot destroy a fixed line.\n"));
  // A stack object: if the controller tried to delete it, the program would break. Its number, 9,
  // matches no line either.
  CCTILine stranger(ui_.get(), 9, false);
  ui_->DestroyVirtualLine(&stranger);  // not one of the controller's: left alone
  EXPECT_EQ(ui_->GetLineCount(), 1);
}

TEST_F(CallsTest, ATransferredCallShowsTheCallerThenTheAgentWhoTransferredIt) {
  ui_->SetOption3(false);  // search at once, on the main session
  // The ANI is the extension of the agent handing the call over. The caller's real number arrives
  // in the attached data as ORIGINAL_ANI.
  CTIStringMap info{{L"ANI", L"2001"}};
  const CTIStringMap attached{{L"ORIGINAL_ANI", L"4155550101"}, {L"TRANSFERRED_FROM", agent_two_}};
  ui_->OnCallRinging(L"c-1", kCallInbound, true, true, info, attached, 0);
  // The caller's number replaces the info field of the caller's map.
  EXPECT_EQ(info.at(L"ANI"), L"4155550101");
  // The caller comes first, so the first party of the line remains the customer.
  EXPECT_EQ(Parties(1), (Names{L"4155550101", L"2001"}));
  EXPECT_EQ(Parties(1, L"TYPE"), (Names{L"", L"TRANSFERRED_FROM"}));
  const std::wstring caller = L"/*/CTILine/CTIParty[1]";
  const std::wstring agent = L"/*/CTILine/CTIParty[2]";
  EXPECT_EQ(AttributeAt(Last(), caller + L"/CTIInfoField[@ID='ANI']", L"VALUE"), L"4155550101");
  EXPECT_EQ(AttributeAt(Last(), agent + L"/CTIInfoField[@ID='ANI']", L"VALUE"), L"2001");
  // Each search result goes to its own party: the contact to the caller and the user to the agent.
  EXPECT_EQ(AttributesAt(Last(), caller + L"/CTIRelatedObjectSet/CTIRelatedObject", L"ID"), (Names{ada_}));
  EXPECT_EQ(AttributesAt(Last(), agent + L"/CTIRelatedObjectSet/CTIRelatedObject", L"LABEL"), (Names{L"Agent Two"}));
  // The second search carries only the agent's user id, and no number.
  ASSERT_EQ(ui_->Datagate().searches.size(), 2u);
  EXPECT_EQ(ui_->Datagate().searches[1].attached_data, (CTIStringMap{{L"User.Id", agent_two_}}));
  EXPECT_EQ(ui_->Datagate().searches[1].call_type, kLayoutInternal);
  EXPECT_FALSE(ui_->Datagate().searches[1].by_number);
  // One phone search for the two parties. The agent is found by record id instead, since an
  // extension such as 2001 could match unrelated phone fields.
  EXPECT_EQ(StatementsWith(L"FIND "), (Names{L"FIND {4155550101}" + InboundReturning()}));
  EXPECT_EQ(StatementsWith(L" From USER "),
            (Names{L"Select Extension,Name,Id From USER Where Id='" + agent_two_ + L"'"}));
  EXPECT_TRUE(StatementsWith(L"2001").empty());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallRinging: Found 1 Related Object Sets.\n"));
}

TEST_F(CallsTest, AHandedOverCallWithoutSearchShowsTheCallerOnly) {
  CTIStringMap info{{L"ANI", L"2001"}};
  // With search off the agent is not added, although the attached data names one. The caller's
  // number is still taken from ORIGINAL_ANI.
  ui_->OnCallRinging(L"c-1", kCallInbound, false, true, info,
                     {{L"ORIGINAL_ANI", L"4155550101"}, {L"CONFERENCED_FROM", agent_two_}}, 0);
  EXPECT_EQ(Parties(1), (Names{L"4155550101"}));
  EXPECT_TRUE(ui_->Datagate().async_searches.empty());
  EXPECT_TRUE(ui_->Datagate().searches.empty());
}

TEST_F(CallsTest, AHandedOverCallSearchesTwiceThroughTheSearchWorker) {
  CTIStringMap info{{L"ANI", L"2001"}};
  const CTIStringMap attached{{L"ORIGINAL_ANI", L"4155550101"}, {L"CONFERENCED_FROM", agent_two_}};
  ui_->OnCallRinging(L"c-1", kCallInbound, true, true, info, attached, 0);
  // CONFERENCED_FROM works like TRANSFERRED_FROM and is kept as the type of the second party.
  EXPECT_EQ(Parties(1, L"TYPE"), (Names{L"", L"CONFERENCED_FROM"}));
  const auto& searches = ui_->Datagate().async_searches;
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].number, L"4155550101");
  // The first search gets the attached data whole. The second gets a new map with the user id
  // alone, so that the caller's data cannot affect the agent's result.
  EXPECT_EQ(searches[0].attached_data, attached);
  EXPECT_TRUE(searches[0].by_number);
  EXPECT_EQ(searches[1].call_id, L"c-1");
  EXPECT_EQ(searches[1].call_type, kLayoutInternal);
  EXPECT_EQ(searches[1].number, L"2001");
  EXPECT_EQ(searches[1].attached_data, (CTIStringMap{{L"User.Id", agent_two_}}));
  // The extension is passed along as the number but is not searched for.
  EXPECT_FALSE(searches[1].by_number);
  EXPECT_TRUE(ui_->Datagate().searches.empty());
}

TEST_F(CallsTest, ANumberOnTwoLinesSharesOneParty) {
  Ring(L"c-1", L"4155550101");
  Ring(L"c-2", L"4155550101");
  // One object serves both lines, so a change to the party, such as its type or number, shows on
  // both.
  EXPECT_EQ(ui_->GetLine(1)->GetFirstParty(), ui_->GetLine(2)->GetFirstParty());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::CreateParty: Party already exists.  Using existing party.\n"));
}

TEST_F(CallsTest, ADialledCall) {
  // The dialpad and its prompt are opened first, as they are when an agent dials, so that the
  // checks below show that dialing closes them.
  ui_->GetLine(1)->ShowDialpad(kDialpadDial, false);
  ui_->GetLine(1)->ShowMessage(true, L"ENTER_DIAL_NUMBER", L"");
  // The internal layout's order (DNIS, ANI), not the outbound one.
  const CTIStringMap info{{L"DNIS", L"4155550101"}, {L"ANI", L"2001"}};
  EXPECT_EQ(ui_->OnCallDialing(L"c-1", info, true, true, 0), 1);
  CCTILine* line = ui_->GetLine(1);
  EXPECT_EQ(line->GetState(), kLineDialing);
  EXPECT_EQ(line->GetCallType(), kCallOutbound);
  EXPECT_FALSE(line->GetDialpad()->IsVisible());
  EXPECT_FALSE(line->GetMessage()->IsVisible());
  EXPECT_FALSE(line->GetAllowDialpad());
  EXPECT_EQ(Parties(1), (Names{L"4155550101"}));
  EXPECT_EQ(AttributesAt(Last(), L"//CTIParty/CTIInfoField", L"ID"), (Names{L"DNIS", L"ANI"}));
  ASSERT_EQ(ui_->Datagate().async_searches.size(), 1u);
  // The search uses the outbound layout even though the fields are shown in internal order. The
  // two choices are separate in the code and must not be merged.
  EXPECT_EQ(ui_->Datagate().async_searches[0].call_type, kLayoutOutbound);
  EXPECT_EQ(ui_->Datagate().async_searches[0].number, L"4155550101");
  EXPECT_TRUE(ui_->Datagate().async_searches[0].attached_data.empty());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallDialing: Performing search.\n"));
}

TEST_F(CallsTest, ADialledCallSearchedAtOnce) {
  // Searches within the event, so the document it renders already holds the contact.
  ui_->SetOption3(false);
  const CTIStringMap info{{L"DNIS", L"4155550101"}};
  ui_->OnCallDialing(L"c-1", info, true, false, 0);
  EXPECT_EQ(AttributesAt(Last(), L"//CTIParty/CTIRelatedObjectSet/CTIRelatedObject", L"ID"), (Names{ada_}));
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallDialing: Found 1 Related Object Sets.\n"));
  // The outbound layout asks for contacts alone and without the title, a narrower search than that
  // for inbound calls.
  EXPECT_EQ(StatementsWith(L"FIND "),
            (Names{L"FIND {4155550101} IN PHONE FIELDS RETURNING CONTACT(Phone,FirstName,LastName,Id)"}));
}

TEST_F(CallsTest, AnsweredHeldAndRetrieved) {
  Ring(L"c-1", L"1001");
  ui_->OnCallEstablished(L"c-1");
  CCTILine* line = ui_->GetLine(1);
  EXPECT_EQ(line->GetState(), kLineOnCall);
  EXPECT_TRUE(line->GetCallTimer()->IsVisible());
  // The call has lasted 65 seconds when the hold starts.
  clock_.Advance(65000);
  ui_->OnCallHeld(L"c-1");
  EXPECT_EQ(line->GetState(), kLineOnHold);
  clock_.Advance(10000);
  ui_->UIRefresh();
  const std::wstring timers = L"/*/CTILine/CTITimer";
  // After 10 more seconds the call timer stands at 75 seconds, written as 1 minute 15, and the
  // hold timer at 10. Both are shown during a hold.
  EXPECT_EQ(AttributesAt(Last(), timers, L"ID"), (Names{L"CALL_DURATION", L"HOLD_DURATION"}));
  EXPECT_EQ(AttributesAt(Last(), timers, L"MINUTES"), (Names{L"1", L"0"}));
  EXPECT_EQ(AttributesAt(Last(), timers, L"SECONDS"), (Names{L"15", L"10"}));
  ui_->OnCallRetrieved(L"c-1");
  EXPECT_EQ(line->GetState(), kLineOnCall);
  clock_.Advance(5000);
  ui_->UIRefresh();
  // The call timer ran on through the hold; the hold timer is gone.
  EXPECT_EQ(AttributesAt(Last(), timers, L"ID"), (Names{L"CALL_DURATION"}));
  // 75 and 5 seconds make 80, that is 1 minute 20. Had the timer stopped during the hold, it would
  // show 10.
  EXPECT_EQ(AttributesAt(Last(), timers, L"SECONDS"), (Names{L"20"}));
  // A second establishment starts the call timer from zero.
  ui_->OnCallEstablished(L"c-1");
  EXPECT_EQ(line->GetCallDuration(), 0);
}

TEST_F(CallsTest, EventsForAnUnknownCall) {
  const size_t documents = Documents();
  ui_->OnCallEstablished(L"c-9");
  ui_->OnCallHeld(L"c-9");
  ui_->OnCallRetrieved(L"c-9");
  ui_->OnCallEnd(L"c-9", true);
  // These four events find no line and leave without rendering.
  EXPECT_EQ(Documents(), documents);
  // The wrap-up id is stored before or without regard to the line lookup, so an end event for an
  // unknown call still changes it.
  EXPECT_EQ(ui_->GetWrapupCallId(), L"c-9");
  for (const wchar_t* event : {L"OnCallEstablished", L"OnCallHeld", L"OnCallRetrieved", L"OnCallEnd"}) {
    EXPECT_TRUE(Logged(std::wstring(L"CCTIUserInterface::") + event +
                       L": Could not find line that call is on!  Call ID c-9.\n"))
        << platform::WideToUtf8(event);
  }
  // Conferenced and party-dropped only render.
  ui_->OnCallConferenced(L"c-9", {L"1001"});
  ui_->OnCallPartyDropped(L"c-9", L"1001");
  // One document for each of the two events, though nothing on the line changed.
  EXPECT_EQ(Documents(), documents + 2);
  EXPECT_EQ(ui_->GetLine(1)->GetPartyCount(), 0);
}

TEST_F(CallsTest, TheEndOfACallClosesTheTransferAndConferenceModes) {
  Ring(L"c-1", L"1001");
  ui_->OnCallEstablished(L"c-1");
  // An open transfer dialpad stands for a transfer that never finished. The end of the call has to
  // close it, or it would stay over an idle line.
  ui_->GetLine(1)->ShowDialpad(kDialpadTransfer, false);
  ui_->GetLine(1)->SetCallData(L"TRANSFERRED", L"true");
  ui_->OnCallEnd(L"c-1", true);
  CCTILine* line = ui_->GetLine(1);
  EXPECT_FALSE(line->GetDialpad()->IsVisible());
  EXPECT_TRUE(line->GetAllowDialpad());
  // The timer is hidden again, so the open line does not show the duration of the last call.
  EXPECT_FALSE(line->GetCallTimer()->IsVisible());
  EXPECT_EQ(line->GetCallData(L"TRANSFERRED"), L"true");  // the adapter's marks stay
}

TEST_F(CallsTest, ATransferRemovesTheTransferringAgent) {
  CTIStringMap info{{L"ANI", L"2001"}};
  ui_->OnCallRinging(L"c-1", kCallInbound, true, true, info,
                     {{L"ORIGINAL_ANI", L"4155550101"}, {L"TRANSFERRED_FROM", agent_two_}}, 0);
  // Only the agent's party goes. The caller stays, and a plain message on the line, not an error,
  // reports the transfer.
  ui_->OnCallTransferred(L"c-1");
  EXPECT_EQ(Parties(1), (Names{L"4155550101"}));
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine/CTIStaticText", L"ID"), L"CALL_TRANSFERRED");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine/CTIStaticText", L"ERROR"), L"false");
  // Without a line the status says it.
  ui_->OnCallTransferred(L"c-9");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIStaticText", L"ID"), L"CALL_TRANSFERRED");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIStaticText", L"ERROR"), L"false");
}

TEST_F(CallsTest, AConferenceShowsItsParties) {
  Recreate(2);
  ui_->Report(kAgentReady);
  Ring(L"c-1", L"1001");
  Ring(L"c-2", L"1002");
  CCTIParty* cached = ui_->GetLine(2)->GetFirstParty();
  // The given list replaces the parties of the line. 1001 is not in it and therefore leaves, while
  // 1002 and 1003 come in with the conference type.
  ui_->OnCallConferenced(L"c-1", {L"1002", L"1003"});
  EXPECT_EQ(Parties(1), (Names{L"1002", L"1003"}));
  EXPECT_EQ(Parties(1, L"TYPE"), (Names{L"CONFERENCED_PARTY", L"CONFERENCED_PARTY"}));
  EXPECT_EQ(ui_->GetLine(1)->GetFirstParty(), cached);  // the cached party, retyped
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine[1]/CTIStaticText", L"ID"), L"CALL_CONFERENCED");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine[1]/CTIStaticText", L"ERROR"), L"false");
  // The party that left the line stays in the cache.
  EXPECT_EQ(ui_->CreateParty(L"1001", kPartyNone)->GetAni(), L"1001");
  EXPECT_TRUE(Logged(L"Party already exists."));
}

TEST_F(CallsTest, APartyLeavesOnlyWhenOthersStay) {
  Ring(L"c-1", L"1001");
  ui_->GetLine(1)->ShowMessage(false, L"CALL_CONFERENCED", L"");
  const size_t documents = Documents();
  // The only party is not removed, so the line keeps a caller to show. The event still renders
  // once.
  ui_->OnCallPartyDropped(L"c-1", L"1001");
  EXPECT_EQ(Documents(), documents + 1);
  EXPECT_EQ(Parties(1), (Names{L"1001"}));
  ui_->OnCallConferenced(L"c-1", {L"1001", L"1002", L"1003"});
  // Three parties become two, which is still a conference, so its message stays.
  ui_->OnCallPartyDropped(L"c-1", L"1002");
  EXPECT_EQ(Parties(1), (Names{L"1001", L"1003"}));
  EXPECT_TRUE(ui_->GetLine(1)->GetMessage()->IsVisible());  // two parties left
  ui_->OnCallPartyDropped(L"c-1", L"1001");
  EXPECT_EQ(Parties(1), (Names{L"1003"}));
  // With one party left the conference is over and the message is hidden.
  EXPECT_FALSE(ui_->GetLine(1)->GetMessage()->IsVisible());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCallPartyDropped: 1002.\n"));
}

TEST_F(CallsTest, CallMessagesGoToTheCallsLineElseTheStatus) {
  Recreate(2);
  ui_->Report(kAgentReady);
  Ring(L"c-1", L"1001", 2);
  ui_->ShowCallMessage(L"HOLD_FAILED", L"busy", L"c-1", 1);
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine[@LINE_NUMBER='2']/CTIStaticText", L"ID"), L"HOLD_FAILED");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine[@LINE_NUMBER='2']/CTIStaticText", L"LABEL"), L"busy");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine[@LINE_NUMBER='2']/CTIStaticText", L"ERROR"), L"true");
  // Without a call id the line number decides.
  ui_->ShowCallMessage(L"ENTER_VALID_NUMBER", L"", L"", 1);
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTILine[@LINE_NUMBER='1']/CTIStaticText", L"ID"), L"ENTER_VALID_NUMBER");
  // With neither a call nor a line the message moves to the status element at the top level, still
  // marked as an error.
  ui_->ShowCallMessage(L"ENTER_VALID_NUMBER", L"", L"", 0);
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIStaticText", L"ID"), L"ENTER_VALID_NUMBER");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIStaticText", L"ERROR"), L"true");
}

TEST_F(CallsTest, ACallTakesANewId) {
  Ring(L"c-1", L"1001");
  // Ringing has already created a log for the call, so none is added here.
  CCTICallLog* log = ui_->FindCallLog(L"c-1");
  ASSERT_NE(log, nullptr);
  ui_->SetWrapupCallId(L"c-1");
  EXPECT_TRUE(ui_->ChangeCallId(L"c-1", L"c-2"));
  EXPECT_EQ(ui_->GetLineByCallId(L"c-2"), ui_->GetLine(1));
  EXPECT_EQ(log->GetCallObjectId(), L"c-2");
  // The line and the log take the new id, but the stored wrap-up id does not. A caller that needs
  // it changed must set it as well.
  EXPECT_EQ(ui_->GetWrapupCallId(), L"c-1");
  // False means that no line has the old id, and in that case nothing gets the new one.
  EXPECT_FALSE(ui_->ChangeCallId(L"c-9", L"c-10"));
  EXPECT_EQ(ui_->GetLineByCallId(L"c-10"), nullptr);
}

TEST_F(CallsTest, APartyTakesANewNumber) {
  Recreate(2);
  Ring(L"c-1", L"1001");
  Ring(L"c-2", L"1002");
  CCTIParty* first = ui_->GetLine(1)->GetFirstParty();
  CCTIParty* second = ui_->GetLine(2)->GetFirstParty();
  ui_->ChangePartyAni(first, L"1003");
  EXPECT_EQ(first->GetAni(), L"1003");
  // The cache is re-keyed along with the party: 1003 now finds it, and asking for 1001 makes a new
  // party.
  EXPECT_EQ(ui_->CreateParty(L"1003", kPartyNone), first);
  EXPECT_NE(ui_->CreateParty(L"1001", kPartyNone), first);
  // Taking a number that another party has keeps that party alive for its line.
  ui_->ChangePartyAni(first, L"1002");
  // The cache entry for 1002 now belongs to the first party.
  EXPECT_EQ(ui_->CreateParty(L"1002", kPartyNone), first);
  ui_->UIRefresh();
  EXPECT_EQ(second->GetAni(), L"1002");
  // A party that the cache does not hold only changes its number.
  CCTIParty own(ui_.get(), L"1005", kPartyNone);
  ui_->ChangePartyAni(&own, L"1006");
  EXPECT_EQ(own.GetAni(), L"1006");
  // The number was changed on the party alone and no cache entry was made, so this lookup creates
  // another party. The cache must not hold the stack object, which ends with the test.
  EXPECT_NE(ui_->CreateParty(L"1006", kPartyNone), &own);
}

}  // namespace
}  // namespace cti_test
