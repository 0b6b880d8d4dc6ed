/*
 * Exercises a softphone line and the parts it holds: buttons, timers, dialpad, message, parties
 * and call data. Most checks render a control to XML or to an attribute map and compare the whole
 * result, so a changed attribute, child order or default shows up as a text difference. Time moves
 * only when a test advances the manual clock that the fixture installs for the whole process.
 * Tests that need lookup by number or call id let the user interface create its lines, while the
 * others build a line directly on the stack.
 */
#include "callpane/framework/line.h"

#include <gtest/gtest.h>

#include "callpane/framework/call_log.h"
#include "callpane/framework/party.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"
#include "win32/clock.h"

namespace {

using cti_test::Render;

// The callback is declared before the user interface that keeps its address, so it is destroyed
// after it. Keep that order when adding members.
class LineTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallClock(&clock_); }
  // The installed clock is a pointer to a fixture member, so it has to be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { platform::InstallClock(nullptr); }

  platform::ManualClock clock_;
  cti_test::RecordingCallback callback_;
  CCTIUserInterface ui_{&callback_, 1};
};

TEST_F(LineTest, NewLineRendersItsStateAndAnEmptyMessage) {
  CCTILine line(&ui_, 1, true);
  EXPECT_TRUE(line.IsVisible());
  // The message control is visible from the start, with a blank ID and no ERROR or LABEL, which
  // appear only once ShowMessage has set them. Buttons, timers and dialpad start hidden and leave
  // no trace here.
  EXPECT_EQ(Render(line),
            L"<CTILine ALLOW_ALTERNATE=\"false\" ALLOW_DIALPAD=\"false\" LINE_NUMBER=\"1\" STATE=\"OPEN\">"
            L"<CTIStaticText ID=\"\"/></CTILine>");
  // A hidden control renders as no text at all, not as an empty element, so its children vanish
  // with it.
  line.SetVisible(false);
  EXPECT_EQ(Render(line), L"");
}

TEST_F(LineTest, TheTwelveButtons) {
  CCTILine line(&ui_, 1, true);
  // Each row gives either a color or an icon, never both. A null color selects the icon form,
  // which also goes with LONG_STYLE false; a colored button has LONG_STYLE true.
  struct Case {
    int number;
    const wchar_t* id;
    const wchar_t* color;
    const wchar_t* icon;
  };
  const Case cases[] = {
      {10, L"COMPLETE_TRANSFER", L"GREEN", nullptr},   {20, L"COMPLETE_CONFERENCE", L"GREEN", nullptr},
      {30, L"ANSWER", L"GREEN", nullptr},               {40, L"REJECT", L"RED", nullptr},
      {50, L"RELEASE", L"RED", nullptr},                {60, L"HOLD", nullptr, L"/img/btn_hold.gif"},
      {70, L"RETRIEVE", L"BEIGE", nullptr},             {80, L"TRANSFER", nullptr, L"/img/btn_transfer.gif"},
      {90, L"ACCEPT_TRANSFER", L"GREEN", nullptr},      {100, L"CONFERENCE", nullptr, L"/img/btn_conference.gif"},
      {110, L"ACCEPT_CONFERENCE", L"GREEN", nullptr},   {120, L"NEW_LINE", nullptr, L"/img/btn_newline.gif"},
  };
  for (const Case& c : cases) {
    // Every standard button exists from construction and is merely hidden, so it can be fetched
    // before it has been shown. The ASSERT ends the test before a null pointer could be
    // dereferenced.
    CCTIButton* button = line.GetButton(c.number);
    ASSERT_NE(button, nullptr) << c.number;
    EXPECT_FALSE(button->IsVisible());
    const CTIStringMap expected =
        c.color != nullptr
            ? CTIStringMap{{L"COLOR", c.color}, {L"ID", c.id}, {L"LONG_STYLE", L"true"}}
            : CTIStringMap{{L"ICON_URL", c.icon}, {L"ID", c.id}, {L"LONG_STYLE", L"false"}};
    EXPECT_EQ(cti_test::AttributesOf(*button), expected) << c.number;
  }
  // Numbers go up in tens and stop at 120, so 130 is the first free one and gives null until
  // SetButton fills it.
  EXPECT_EQ(line.GetButton(130), nullptr);
}

TEST_F(LineTest, ShownButtonsRenderInNumberOrder) {
  CCTILine line(&ui_, 1, true);
  // The list runs downwards and holds an unknown 999. The output is still 50, 60, 80, 100, 120, so
  // the order comes from the button numbers and not from the caller, and the unknown number is
  // ignored.
  line.ShowButtons({120, 100, 80, 60, 50, 999});
  EXPECT_EQ(Render(line),
            L"<CTILine ALLOW_ALTERNATE=\"false\" ALLOW_DIALPAD=\"false\" LINE_NUMBER=\"1\" STATE=\"OPEN\">"
            L"<CTIStaticText ID=\"\"/>"
            L"<CTIButton COLOR=\"RED\" ID=\"RELEASE\" LONG_STYLE=\"true\"/>"
            L"<CTIButton ICON_URL=\"/img/btn_hold.gif\" ID=\"HOLD\" LONG_STYLE=\"false\"/>"
            L"<CTIButton ICON_URL=\"/img/btn_transfer.gif\" ID=\"TRANSFER\" LONG_STYLE=\"false\"/>"
            L"<CTIButton ICON_URL=\"/img/btn_conference.gif\" ID=\"CONFERENCE\" LONG_STYLE=\"false\"/>"
            L"<CTIButton ICON_URL=\"/img/btn_newline.gif\" ID=\"NEW_LINE\" LONG_STYLE=\"false\"/>"
            L"</CTILine>");
  // ShowButtons sets the complete visible set instead of adding to it, so an empty list hides what
  // the previous call showed.
  line.ShowButtons({});
  EXPECT_FALSE(line.GetButton(50)->IsVisible());
}

// Pins the order of children: message, parties, call timer, hold timer, buttons, dialpad. The
// calls below are made in a different order to show that it does not matter for the layout.
TEST_F(LineTest, ChildOrderWithPartiesTimersButtonsAndDialpad) {
  CCTILine line(&ui_, 2, false);
  CCTIParty caller(&ui_, L"5551234", kPartyNone);
  line.SetState(kLineOnCall);
  line.SetCallObjectId(L"c-1");
  line.AddParty(&caller, 0);
  line.StartCallTimer();
  line.StartHoldTimer();
  line.ShowButtons({kButtonRelease});
  line.SetAllowDialpad(true);
  line.ShowDialpad(kDialpadTransfer, true);
  // This has to follow ShowDialpad, which hides the message; the other way round the static text
  // would be missing from the expected output.
  line.ShowMessage(false, L"CALL_TRANSFERRED", L"");
  // Both timers started at the same tick, so 61000 ms gives 61 seconds, or 1 minute and 1 second,
  // on each. Rendering brings the shown time up to date without a separate call.
  clock_.Advance(61000);
  EXPECT_EQ(Render(line),
            L"<CTILine ALLOW_ALTERNATE=\"false\" ALLOW_DIALPAD=\"true\" CALL_OBJECT_ID=\"c-1\" LINE_NUMBER=\"2\" "
            L"STATE=\"ON_CALL\">"
            L"<CTIStaticText ERROR=\"false\" ID=\"CALL_TRANSFERRED\" LABEL=\"\"/>"
            L"<CTIParty ANI=\"5551234\"><CTIInfoField ID=\"ANI\" LABEL=\"\" VALUE=\"5551234\"/></CTIParty>"
            L"<CTITimer ID=\"CALL_DURATION\" MINUTES=\"1\" SECONDS=\"1\"/>"
            L"<CTITimer ID=\"HOLD_DURATION\" MINUTES=\"1\" SECONDS=\"1\"/>"
            L"<CTIButton COLOR=\"RED\" ID=\"RELEASE\" LONG_STYLE=\"true\"/>"
            L"<CTIDialpad ALLOW_SINGLE_STEP=\"true\" TYPE=\"TRANSFER\"/>"
            L"</CTILine>");
}

TEST_F(LineTest, States) {
  CCTILine line(&ui_, 1, true);
  struct Case {
    int state;
    const wchar_t* text;
  };
  // The values 7 and -1 have no name. GetState hands them back unchanged, while the STATE
  // attribute stays present with a blank text; at() would throw if it were absent.
  for (const Case& c : {Case{0, L"OPEN"}, Case{1, L"RINGING"}, Case{2, L"ON_CALL"}, Case{3, L"DIALING"},
                        Case{4, L"ON_HOLD"}, Case{7, L""}, Case{-1, L""}}) {
    line.SetState(c.state);
    EXPECT_EQ(line.GetState(), c.state);
    EXPECT_EQ(cti_test::AttributesOf(line).at(L"STATE"), c.text);
  }
}

TEST_F(LineTest, LeavingHoldStopsTheHoldTimer) {
  CCTILine line(&ui_, 1, true);
  line.SetState(kLineOnHold);
  line.StartHoldTimer();
  clock_.Advance(5000);
  // Setting the state the line already has is not leaving it, so the hold timer must go on
  // running.
  line.SetState(kLineOnHold);
  EXPECT_TRUE(line.GetHoldTimer()->IsVisible());
  line.SetState(kLineOnCall);
  EXPECT_FALSE(line.GetHoldTimer()->IsVisible());
  EXPECT_EQ(line.GetHoldTimer()->GetElapsedSeconds(), 0);
  // A timer that has run and been stopped keeps its MINUTES and SECONDS attributes at 0, unlike a
  // new one, which has neither.
  EXPECT_EQ(cti_test::AttributesOf(*line.GetHoldTimer()),
            (CTIStringMap{{L"ID", L"HOLD_DURATION"}, {L"MINUTES", L"0"}, {L"SECONDS", L"0"}}));
}

TEST_F(LineTest, TimerArithmetic) {
  struct Case {
    uint64_t elapsed_ms;
    int minutes, seconds;
  };
  // Milliseconds are cut to whole seconds, so 59999 gives 59 and 999 gives 0. Minutes do not roll
  // over into hours: 3661000 ms is 3661 seconds, shown as 61 minutes and 1 second.
  const Case cases[] = {
      {0, 0, 0},       {59999, 0, 59},     {60000, 1, 0},       {3661000, 61, 1},
      {7200000, 120, 0}, {999, 0, 0},      {119999, 1, 59},
  };
  // The clock is not reset between cases, so each new timer starts at a different tick and the
  // result must depend on the difference alone.
  for (const Case& c : cases) {
    CCTITimer timer(L"CALL_DURATION", L"");
    EXPECT_EQ(Render(timer), L"");
    timer.SetVisible(true);
    EXPECT_EQ(Render(timer), L"<CTITimer ID=\"CALL_DURATION\"/>");  // nothing until updated
    timer.Start();
    clock_.Advance(c.elapsed_ms);
    EXPECT_EQ(timer.GetElapsedSeconds(), c.minutes * 60 + c.seconds);
    EXPECT_EQ(Render(timer), platform::FormatWide(L"<CTITimer ID=\"CALL_DURATION\" MINUTES=\"%d\" SECONDS=\"%d\"/>",
                                                  c.minutes, c.seconds));
  }
}

TEST_F(LineTest, TimerSurvivesTheWrapOfTheTickCount) {
  struct Case {
    DWORD start;
    uint64_t elapsed_ms;
  };
  // The tick count has 32 bits. In the first case it starts 1000 below the wrap and reads 4000
  // after 5000 ms; unsigned subtraction still gives 5000, hence 5 seconds. A start at tick 0 must
  // count as a running timer too, so 0 cannot serve as a mark for "not started".
  for (const Case& c : {Case{0xFFFFFFFFu - 999, 5000}, Case{0xFFFFFFFFu, 61000}, Case{0, 1000}}) {
    clock_.SetTickCount(c.start);
    CCTITimer timer(L"HOLD_DURATION", L"");
    timer.Start();
    clock_.Advance(c.elapsed_ms);
    EXPECT_EQ(timer.GetElapsedSeconds(), static_cast<int>(c.elapsed_ms / 1000)) << c.start;
  }
}

TEST_F(LineTest, StoppedTimerStaysAtZero) {
  CCTILine line(&ui_, 1, true);
  line.StartCallTimer();
  clock_.Advance(90000);
  EXPECT_EQ(line.GetCallDuration(), 90);
  // Stopping discards the 90 seconds instead of freezing them. A caller that needs the duration
  // has to read it before this call.
  line.StopCallTimer();
  clock_.Advance(90000);
  EXPECT_EQ(line.GetCallDuration(), 0);
  EXPECT_FALSE(line.GetCallTimer()->IsVisible());
}

TEST_F(LineTest, CallObjectIdAttribute) {
  // Lookup by number or call id covers the lines the user interface created itself, so they must
  // exist before GetLine is called.
  ui_.CreateControls();
  CCTILine* line = ui_.GetLine(1);
  line->SetCallObjectId(L"c-9");
  EXPECT_EQ(cti_test::AttributesOf(*line).at(L"CALL_OBJECT_ID"), L"c-9");
  EXPECT_EQ(ui_.GetLineByCallId(L"c-9"), line);
  // Clearing the id removes the attribute instead of leaving it blank, and a lookup without an id
  // must not return a line that has no call.
  line->SetCallObjectId(L"");
  EXPECT_EQ(cti_test::AttributesOf(*line).count(L"CALL_OBJECT_ID"), 0u);
  EXPECT_EQ(ui_.GetLineByCallId(L""), nullptr);
}

// Positions count from 1, and 0 means append. A position below the current count inserts in front
// of the party there; one equal to the count appends. Here a, b becomes p, a, b with position 1,
// and then p, a, b, q with position 3, not p, a, q, b.
TEST_F(LineTest, PartyPositions) {
  CCTILine line(&ui_, 1, true);
  CCTIParty a(&ui_, L"1", 0), b(&ui_, L"2", 0), p(&ui_, L"3", 0), q(&ui_, L"4", 0);
  line.AddParty(&a, 0);
  line.AddParty(&b, 0);
  line.AddParty(&p, 1);  // first
  line.AddParty(&q, 3);  // three parties: appended
  EXPECT_EQ(line.GetPartyCount(), 4);
  EXPECT_EQ(line.GetPartyAt(1), &p);
  EXPECT_EQ(line.GetPartyAt(2), &a);
  EXPECT_EQ(line.GetPartyAt(3), &b);
  EXPECT_EQ(line.GetPartyAt(4), &q);
  EXPECT_EQ(line.GetPartyAt(0), nullptr);
  EXPECT_EQ(line.GetPartyAt(5), nullptr);
  EXPECT_EQ(line.GetFirstParty(), &p);

  // The same parties sit in two lines at once, which works because a line only refers to them and
  // leaves their lifetime to the caller.
  CCTILine two(&ui_, 2, true);
  two.AddParty(&a, 0);
  two.AddParty(&b, 0);
  two.AddParty(&p, 2);  // position 2 of two parties: appended
  EXPECT_EQ(two.GetPartyAt(3), &p);

  EXPECT_EQ(line.FindPartyByAni(L"2"), &b);
  line.RemovePartyByAni(L"2");
  // Removing a number that no party has changes nothing.
  line.RemovePartyByAni(L"none");
  EXPECT_EQ(line.FindPartyByAni(L"2"), nullptr);
  line.RemoveParty(&p);
  EXPECT_EQ(line.GetFirstParty(), &a);
  line.ClearParties();
  EXPECT_EQ(line.GetFirstParty(), nullptr);
  EXPECT_EQ(b.GetAni(), L"2");  // the line never deletes parties
}

TEST_F(LineTest, DialpadFollowsTheAllowFlag) {
  CCTILine line(&ui_, 1, true);
  line.ShowMessage(true, L"ENTER_DIAL_NUMBER", L"");
  // The allow flag is still false on this new line, so ShowDialpad itself does not check it;
  // callers decide whether showing is permitted.
  line.ShowDialpad(kDialpadDial, false);
  EXPECT_TRUE(line.GetDialpad()->IsVisible());
  EXPECT_FALSE(line.GetMessage()->IsVisible());  // showing the dialpad hides the message
  line.SetAllowDialpad(false);
  EXPECT_FALSE(line.GetDialpad()->IsVisible());
  // Clearing the flag closed the dialpad, and setting it again only permits one. It has to be
  // shown again explicitly.
  line.SetAllowDialpad(true);
  EXPECT_FALSE(line.GetDialpad()->IsVisible());
}

TEST_F(LineTest, DialpadTypes) {
  CCTIDialpad dialpad;
  EXPECT_EQ(dialpad.GetType(), kDialpadDial);
  // The default type is held internally, but TYPE is written only by SetType, so a new dialpad has
  // no attributes.
  EXPECT_TRUE(cti_test::AttributesOf(dialpad).empty());
  struct Case {
    int type;
    const wchar_t* text;
  };
  // An unknown type such as 50 is kept as given by GetType but rendered as DIAL. That last case
  // also explains the TYPE in the final rendering below.
  for (const Case& c : {Case{10, L"DIAL"}, Case{20, L"TRANSFER"}, Case{30, L"CONFERENCE"}, Case{40, L"NEW_LINE"},
                        Case{50, L"DIAL"}}) {
    dialpad.SetType(c.type);
    EXPECT_EQ(dialpad.GetType(), c.type);
    EXPECT_EQ(cti_test::AttributesOf(dialpad).at(L"TYPE"), c.text);
  }
  dialpad.SetAllowSingleStep(false);
  dialpad.SetNumber(L"555");
  EXPECT_EQ(dialpad.GetNumber(), L"555");
  EXPECT_EQ(Render(dialpad), L"<CTIDialpad ALLOW_SINGLE_STEP=\"false\" NUMBER=\"555\" TYPE=\"DIAL\"/>");
}

TEST_F(LineTest, SetButtonReplacesAndOwns) {
  CCTILine line(&ui_, 1, true);
  // Counts live instances through its constructor and destructor. The destructor overrides a
  // virtual one, so deletion through a CCTIButton pointer is counted as well.
  struct Counted : CCTIButton {
    Counted(int* alive) : CCTIButton(L"X", L""), alive_(alive) { ++*alive_; }
    ~Counted() override { --*alive_; }
    int* alive_;
  };
  int alive = 0;
  line.SetButton(130, std::make_unique<Counted>(&alive));
  EXPECT_EQ(alive, 1);
  line.SetButton(130, std::make_unique<Counted>(&alive));
  EXPECT_EQ(alive, 1);  // the first one was deleted
  line.RemoveButton(130);
  line.RemoveButton(131);
  EXPECT_EQ(alive, 0);
  line.SetButton(130, std::make_unique<Counted>(&alive));
  {
    // The inner scope ends this line's life while its button is still set, which shows that a line
    // deletes its remaining buttons: the count goes from 2 back to 1.
    CCTILine other(&ui_, 2, true);
    other.SetButton(1, std::make_unique<Counted>(&alive));
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 1);
}

// Reset ends the call but not the presentation: state, parties, call id, timers and dialpad are
// cleared, while the alternate flag, buttons, message and call data survive. Code that reuses a
// line must clear those itself.
TEST_F(LineTest, ResetKeepsButtonsMessageAndCallData) {
  CCTILine line(&ui_, 1, true);
  CCTIParty party(&ui_, L"1", 0);
  line.SetState(kLineOnHold);
  line.SetCallObjectId(L"c-1");
  line.AddParty(&party, 0);
  line.StartCallTimer();
  line.StartHoldTimer();
  line.SetAllowDialpad(true);
  line.ShowDialpad(kDialpadConference, false);
  line.SetAllowAlternate(true);
  line.ShowButtons({kButtonRetrieve});
  line.ShowMessage(false, L"CALL_CONFERENCED", L"");
  line.SetCallData(L"TRANSFERRED", L"true");
  line.Reset();
  EXPECT_EQ(line.GetState(), kLineOpen);
  EXPECT_EQ(line.GetPartyCount(), 0);
  EXPECT_EQ(line.GetCallObjectId(), L"");
  EXPECT_FALSE(line.GetCallTimer()->IsVisible());
  EXPECT_FALSE(line.GetHoldTimer()->IsVisible());
  EXPECT_FALSE(line.GetAllowDialpad());
  EXPECT_FALSE(line.GetDialpad()->IsVisible());
  EXPECT_TRUE(line.GetAllowAlternate());
  EXPECT_TRUE(line.GetButton(kButtonRetrieve)->IsVisible());
  EXPECT_TRUE(line.GetMessage()->IsVisible());
  EXPECT_EQ(line.GetCallData(L"TRANSFERRED"), L"true");
}

TEST_F(LineTest, CallData) {
  CCTILine line(&ui_, 1, true);
  EXPECT_FALSE(line.HasCallData(L"K"));
  EXPECT_EQ(line.GetCallData(L"K"), L"");
  // A lookup that inserted a blank entry, as operator[] on a map does, would make this key look
  // present.
  EXPECT_FALSE(line.HasCallData(L"K"));  // reading does not add
  line.SetCallData(L"K", L"1");
  line.SetCallData(L"K", L"2");
  EXPECT_EQ(line.GetCallData(L"K"), L"2");
  line.RemoveCallData(L"K");
  line.RemoveCallData(L"absent");
  EXPECT_FALSE(line.HasCallData(L"K"));
}

TEST_F(LineTest, MessageHidesTheControllersStatus) {
  CCTILine line(&ui_, 1, true);
  // A line message and the controller's status are not shown together. The refreshed document
  // below holds only the logo, so ShowMessage on the line has hidden the status.
  ui_.ShowStatus(true, L"CONNECTION_FAILED", L"");
  line.ShowMessage(true, L"ENTER_VALID_NUMBER", L"extra");
  EXPECT_EQ(cti_test::AttributesOf(*line.GetMessage()),
            (CTIStringMap{{L"ERROR", L"true"}, {L"ID", L"ENTER_VALID_NUMBER"}, {L"LABEL", L"extra"}}));
  ui_.UIRefresh();
  EXPECT_EQ(callback_.documents.back(), L"<CTIUserInterface LOGGED_IN=\"false\"><CTILogo/></CTIUserInterface>");
}

TEST_F(LineTest, RenumberingMovesTheCallLog) {
  ui_.CreateControls();
  auto* log = new CCTICallLog(&ui_, L"Call", 1, true);
  log->SetCallObjectId(L"c-5");
  ui_.AddCallLog(log);
  CCTILine* line = ui_.GetLine(1);
  line->SetLineNumber(3);
  EXPECT_EQ(log->GetLine(), 1);  // the line has no call yet
  line->SetCallObjectId(L"c-5");
  line->SetLineNumber(4);
  EXPECT_EQ(line->GetLineNumber(), 4);
  EXPECT_EQ(log->GetLine(), 4);
  EXPECT_EQ(cti_test::AttributesOf(*line).at(L"LINE_NUMBER"), L"4");
}

}  // namespace
