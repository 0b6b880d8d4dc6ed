// The controller's connection and login handling: progress and status, the
// login form, automatic logins and relogins, saving the login parameters,
// failures with their reconnect attempts, and the host's CRM session.
#include <gtest/gtest.h>

#include "callpane/framework/tests/controller_fixture.h"

namespace cti_test {
namespace {

using Names = std::vector<std::wstring>;

// Drives the controller in two ways, with commands through Send or by calling its handlers
// directly, then checks the last rendered document and what the test adapter recorded in connects
// and logins. Setting failures makes that many connection attempts fail before one succeeds, so a
// test chooses the outcome before it sends CONNECT.
class ConnectionTest : public ControllerTest<AdapterUI> {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The pause after a failure passes at once; its length is tested on a
    // thread of its own.
    clock_.SetInstantBelow(2001);
  }
  // Gives nullopt when the document has no progress bar, so one comparison tells a hidden bar from
  // one with another ID. The path starts with a wildcard, so the name of the root element doesn't
  // matter.
  std::optional<std::wstring> Progress(const std::wstring& xml) {
    return AttributeAt(xml, L"/*/CTIProgressBar", L"ID");
  }
  std::optional<std::wstring> Status(const std::wstring& xml) { return AttributeAt(xml, L"/*/CTIStaticText", L"ID"); }
  std::optional<std::wstring> FormValue(const std::wstring& xml, const std::wstring& id) {
    return AttributeAt(xml, L"/*/CTIForm/CTIEditBox[@ID='" + id + L"']", L"VALUE");
  }
  // Reaches the ready state without a CONNECT, so connects stays empty and a test can count its
  // own attempts from zero.
  void MakeReady() {
    ui_->SetConnected(true);
    ui_->Report(kAgentReady);
  }

  // Const, so tests that need other values change a copy. The password is part of the set, which
  // lets the form test prove that it never reaches the rendered document.
  const CTIStringMap saved_{{L"AGENT_ID", L"a1"}, {L"EXTENSION", L"4711"}, {L"PASSWORD", L"s3cret"}};
};

TEST_F(ConnectionTest, StatusAndProgressShowOneAtATimeAndKeepTheirTexts) {
  // Both are requested before a single refresh. The later call must win, so only the status is
  // rendered.
  ui_->ShowProgress(L"CONNECTING", L"first");
  ui_->ShowStatus(true, L"CONNECTION_FAILED", L"no route");
  ui_->UIRefresh();
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIStaticText", L"CTILogo"}));
  ui_->ShowProgress(L"LOGGING_IN", L"");
  ui_->UIRefresh();
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIProgressBar", L"CTILogo"}));
  EXPECT_EQ(Progress(Last()), L"LOGGING_IN");
  // The hidden status kept its last showing.
  ui_->HideProgress();
  ui_->ShowStatus(true, L"CONNECTION_FAILED", L"no route");
  ui_->UIRefresh();
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIStaticText", L"LABEL"), L"no route");
  EXPECT_EQ(AttributeAt(Last(), L"/*/CTIStaticText", L"ERROR"), L"true");
}

TEST_F(ConnectionTest, ConnectShowsProgressKeepsTheParametersAndTakesThePrefixes) {
  ui_->failures = 1;  // stays on the failure: the kept parameters are the CONNECT's
  // With reconnecting on, the failure would replace the status with the reconnect progress and
  // queue a second attempt.
  ui_->SetAutoReconnect(false);
  Send(L"CONNECT", {{L"/reqDialingOptions/reqOutsidePrefix", L"9"},
                    {L"/reqDialingOptions/reqLongDistPrefix", L"1"},
                    {L"/reqDialingOptions/reqInternationalPrefix", L"011"},
                    {L"/reqGeneralInfo/reqProgId", L"CallPane.Adapter"},
                    {L"PASSWORD", L"never-logged"}});
  EXPECT_EQ(ui_->GetOutsidePrefix(), L"9");
  EXPECT_EQ(ui_->GetLongDistancePrefix(), L"1");
  EXPECT_EQ(ui_->GetInternationalPrefix(), L"011");
  ASSERT_EQ(ui_->connects.size(), 1u);
  // The adapter gets the complete map: taking the three prefixes doesn't remove them, and the
  // password, masked only in the log, is still passed on.
  EXPECT_EQ(ui_->connects[0].size(), 5u);
  EXPECT_TRUE(Logged(L"Found connection parameter /reqDialingOptions/reqInternationalPrefix=011.\n"));
  EXPECT_TRUE(Logged(L"Found connection parameter /reqGeneralInfo/reqProgId=CallPane.Adapter.\n"));
  EXPECT_TRUE(Logged(L"Found connection parameter PASSWORD=********.\n"));
  EXPECT_FALSE(Logged(L"never-logged"));
  // In ascending name order.
  EXPECT_LT(NewLog().find(L"reqInternationalPrefix="), NewLog().find(L"reqLongDistPrefix="));

  // A CONNECT without the dialing keys clears all three prefixes, and shows
  // its progress without rendering.
  const size_t documents = Documents();
  CTIStringMap other{{L"/reqGeneralInfo/reqProgId", L"x"}};
  // The qualified name bypasses the adapter's override and runs the base part alone. No connection
  // result follows, so the CONNECTING progress is still there to be checked.
  ui_->CCTIUserInterface::CTIConnect(other);
  // The joined text is empty only if each of the three prefixes is empty.
  EXPECT_EQ(ui_->GetOutsidePrefix() + ui_->GetLongDistancePrefix() + ui_->GetInternationalPrefix(), L"");
  EXPECT_EQ(Documents(), documents);
  ui_->UIRefresh();
  EXPECT_EQ(Progress(Last()), L"CONNECTING");
}

TEST_F(ConnectionTest, ConnectionShowsTheLoginFormFilledWithTheSavedValues) {
  CTIStringMap saved = saved_;
  saved[L"REMEMBER"] = L"true";
  ui_->SetLoginParams(saved);
  CTIStringMap connect;
  ui_->CTIConnect(connect);
  EXPECT_TRUE(ui_->IsConnected());
  // Saved values alone don't log in; automatic login has to be switched on as well.
  EXPECT_TRUE(ui_->logins.empty());
  const std::wstring xml = Last();
  EXPECT_EQ(ChildNames(xml), (Names{L"CTIForm", L"CTILogo"}));  // progress and status hidden
  EXPECT_EQ(FormValue(xml, L"AGENT_ID"), L"a1");
  EXPECT_EQ(FormValue(xml, L"EXTENSION"), L"4711");
  EXPECT_EQ(FormValue(xml, L"PASSWORD"), L"");  // a password box is never filled
  EXPECT_EQ(AttributeAt(xml, L"/*/CTIForm/CTICheckbox[@ID='REMEMBER']", L"CHECKED"), L"true");
  // Searches the whole document, because the password could also leak outside its own edit box.
  EXPECT_EQ(xml.find(L"s3cret"), std::wstring::npos);
}

// Automatic login needs both the setting and saved values; if either is missing, the login form
// appears instead.
TEST_F(ConnectionTest, AutoLoginNeedsSavedParameters) {
  struct Case {
    const char* name;
    bool auto_login;
    bool saved;
    bool logs_in;
  };
  for (const Case& c :
       {Case{"allowed with saved values", true, true, true}, Case{"allowed without saved values", true, false, false},
        Case{"not allowed", false, true, false}}) {
    SCOPED_TRACE(c.name);
    // All cases share one controller, so each pass resets the recorded logins and sets both inputs
    // again. The second case thereby also shows that the form replaces the progress left by the
    // first.
    ui_->logins.clear();
    ui_->SetAutoLogin(c.auto_login);
    ui_->SetLoginParams(c.saved ? saved_ : CTIStringMap{});
    ui_->OnCTIConnection();
    const std::wstring xml = Last();
    if (c.logs_in) {
      ASSERT_EQ(ui_->logins.size(), 1u);
      EXPECT_EQ(ui_->logins[0], saved_);
      EXPECT_EQ(ChildNames(xml), (Names{L"CTIProgressBar", L"CTILogo"}));
      EXPECT_EQ(Progress(xml), L"LOGGING_IN");
      EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCTIConnection: Autologin is true.  Automatically logging in.\n"));
    } else {
      EXPECT_TRUE(ui_->logins.empty());
      EXPECT_EQ(ChildNames(xml), (Names{L"CTIForm", L"CTILogo"}));
    }
  }
  // An automatic login never stores parameters.
  EXPECT_TRUE(ui_->Datagate().saved_params.empty());
}

// Relogin parameters log in on the next connection even though automatic login was not switched on
// here.
TEST_F(ConnectionTest, ReloginParametersServeTheNextConnectionOnce) {
  const CTIStringMap relogin{{L"AGENT_ID", L"a2"}, {L"EXTENSION", L"4712"}, {L"PASSWORD", L"pw"}};
  ui_->SetReloginParams(relogin);
  // They replace the login parameters at once, before any connection.
  EXPECT_EQ(ui_->GetLoginParams(), relogin);
  ui_->OnCTIConnection();
  ASSERT_EQ(ui_->logins.size(), 1u);
  EXPECT_EQ(ui_->logins[0], relogin);
  EXPECT_TRUE(ui_->Datagate().saved_params.empty());  // the same values: nothing to store
  // The request is spent: the next connection shows the form.
  ui_->OnCTIConnection();
  EXPECT_EQ(ui_->logins.size(), 1u);
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIForm", L"CTILogo"}));
  // Its own map is accepted as well.
  ui_->SetReloginParams(ui_->GetLoginParams());
  ui_->OnCTIConnection();
  EXPECT_EQ(ui_->logins.size(), 2u);
}

TEST_F(ConnectionTest, LoginShowsItsProgressAndStoresChangedValuesOnce) {
  ui_->SetLoginParams(saved_);
  ui_->OnCTIConnection();
  // With the form already up from the connection, this gives LOGIN two visible sections to hide.
  ui_->ShowStatus(true, L"SOMETHING", L"");
  const size_t documents = Documents();
  Send(L"LOGIN", saved_);
  // One command renders once, although it hides two sections and shows a third.
  EXPECT_EQ(Documents(), documents + 1);
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIProgressBar", L"CTILogo"}));  // form and status hidden
  EXPECT_EQ(Progress(Last()), L"LOGGING_IN");
  EXPECT_TRUE(ui_->Datagate().saved_params.empty());  // unchanged

  CTIStringMap changed = saved_;
  changed[L"EXTENSION"] = L"4799";
  Send(L"LOGIN", changed);
  ASSERT_EQ(ui_->Datagate().saved_params.size(), 1u);
  EXPECT_EQ(ui_->Datagate().saved_params[0], changed);
  EXPECT_EQ(ui_->GetLoginParams(), changed);
  // Compared with the values just stored, 4799 against 4799, so nothing is saved a second time.
  Send(L"LOGIN", changed);
  EXPECT_EQ(ui_->Datagate().saved_params.size(), 1u);
}

// The number of entries counts as well as the values. {A=1} against {A=1, B=""} is a change
// although every saved name matches, while in the row with C both maps have two entries, A reads
// as empty on both sides, and the new C goes unnoticed.
TEST_F(ConnectionTest, WhatCountsAsChangedLoginValues) {
  struct Case {
    const char* name;
    CTIStringMap saved;
    CTIStringMap sent;
    bool stored;
  };
  const Case cases[] = {
      {"the same values", {{L"A", L"1"}, {L"B", L"2"}}, {{L"A", L"1"}, {L"B", L"2"}}, false},
      {"one value differs", {{L"A", L"1"}, {L"B", L"2"}}, {{L"A", L"1"}, {L"B", L"3"}}, true},
      {"one more entry", {{L"A", L"1"}}, {{L"A", L"1"}, {L"B", L""}}, true},
      {"one entry fewer", {{L"A", L"1"}, {L"B", L"2"}}, {{L"A", L"1"}}, true},
      // A saved name that the command lacks reads as empty; only saved names
      // are compared.
      {"an empty value missing", {{L"A", L""}, {L"B", L"2"}}, {{L"B", L"2"}, {L"C", L"9"}}, false},
      {"nothing saved yet", {}, {{L"A", L"1"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_->Datagate().saved_params.clear();
    ui_->SetLoginParams(c.saved);
    // The handler gets a copy it may modify, so the check below still compares with the table's
    // own values.
    CTIStringMap sent = c.sent;
    ui_->OnLoginCommand(sent);
    EXPECT_EQ(ui_->Datagate().saved_params.size(), c.stored ? 1u : 0u);
    // A change replaces the whole saved map with the sent one. Without a change the saved map
    // stays as it was, so C=9 is not taken over.
    EXPECT_EQ(ui_->GetLoginParams(), c.stored ? c.sent : c.saved);
  }
}

TEST_F(ConnectionTest, AnAutomaticLoginNeverRewritesTheSavedValues) {
  ui_->SetAutoLogin(true);
  ui_->SetLoginParams(saved_);
  CTIStringMap typed = saved_;
  // A different value, which would be stored if automatic login were off.
  typed[L"AGENT_ID"] = L"someone-else";
  Send(L"LOGIN", typed);
  EXPECT_TRUE(ui_->Datagate().saved_params.empty());
  EXPECT_EQ(ui_->GetLoginParams(), saved_);
}

TEST_F(ConnectionTest, AFailureShowsItselfThenReconnectsWithTheKeptParameters) {
  // Starts from a ready agent, so the failure has more on screen to hide than a fresh controller
  // would.
  MakeReady();
  const CTIStringMap connect{{L"/reqDialingOptions/reqOCSAddress", L"10.0.0.5"}};
  ui_->failures = 1;
  Send(L"CONNECT", connect);
  // The failure, with every section hidden, then the reconnect progress.
  ASSERT_GE(Documents(), 2u);
  const std::wstring failed = callback_.documents[Documents() - 2];
  EXPECT_EQ(ChildNames(failed), (Names{L"CTIStaticText", L"CTILogo"}));
  EXPECT_EQ(Status(failed), L"CONNECTION_FAILED");
  EXPECT_EQ(AttributeAt(failed, L"/*/CTIStaticText", L"LABEL"), L"Could not connect.");
  EXPECT_EQ(AttributeAt(failed, L"/*/CTIStaticText", L"ERROR"), L"true");
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIProgressBar", L"CTILogo"}));
  EXPECT_EQ(Progress(Last()), L"RECONNECTING");
  EXPECT_FALSE(ui_->IsConnected());
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCTIConnectionFailed: Connection failure.\n"));

  // The attempt comes from the message loop, after the failure has returned.
  EXPECT_EQ(ui_->connects.size(), 1u);
  // Exactly one message was queued, and running it makes the second attempt, which succeeds
  // because failures was 1.
  EXPECT_EQ(PumpMessages(), 1);
  ASSERT_EQ(ui_->connects.size(), 2u);
  EXPECT_EQ(ui_->connects[1], connect);
  EXPECT_TRUE(ui_->IsConnected());
  EXPECT_EQ(ChildNames(Last()), (Names{L"CTIForm", L"CTILogo"}));
}

TEST_F(ConnectionTest, WithoutReconnectingTheFailureStays) {
  ui_->SetAutoReconnect(false);
  ui_->failures = 1;
  Send(L"CONNECT", {});
  EXPECT_FALSE(ui_->IsConnected());
  EXPECT_EQ(Status(Last()), L"CONNECTION_FAILED");
  EXPECT_EQ(Progress(Last()), std::nullopt);
  // An empty queue shows that no attempt is waiting, not merely that none has run yet.
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(ui_->connects.size(), 1u);
}

TEST_F(ConnectionTest, AttemptsFollowOneAnotherWithoutNesting) {
  ui_->failures = 5;
  Send(L"CONNECT", {{L"K", L"V"}});
  // Each failure queues exactly one next attempt.
  int rounds = 0;
  // Runs one message at a time, so the count can be checked between attempts. The CONNECT and
  // rounds 1 to 4 use up the five failures; round 5 connects, making six attempts in all, and
  // queues nothing more.
  while (DispatchOne()) {
    ++rounds;
    EXPECT_EQ(ui_->connects.size(), static_cast<size_t>(rounds + 1));
  }
  EXPECT_EQ(rounds, 5);
  EXPECT_EQ(ui_->connects.size(), 6u);
  // No attempt started while another was still on the stack, so a long outage can't deepen the
  // recursion.
  EXPECT_EQ(ui_->max_depth, 1);
  for (const CTIStringMap& params : ui_->connects) EXPECT_EQ(params, (CTIStringMap{{L"K", L"V"}}));
  EXPECT_TRUE(ui_->IsConnected());
}

TEST_F(ConnectionTest, AConnectOfTheHostVoidsTheQueuedAttempt) {
  ui_->failures = 1;
  Send(L"CONNECT", {{L"K", L"old"}});
  // This one succeeds while the attempt queued by the first failure is still waiting. If that
  // attempt ran, it would connect again with the old parameters.
  Send(L"CONNECT", {{L"K", L"new"}});
  ASSERT_EQ(ui_->connects.size(), 2u);
  PumpMessages();
  EXPECT_EQ(ui_->connects.size(), 2u);
  EXPECT_TRUE(ui_->IsConnected());

  // Reconnecting switched off before the attempt runs: none.
  ui_->failures = 1;
  Send(L"CONNECT", {});
  // The setting is read when the attempt runs, not only when it is queued. The third connect
  // counted below is the host's own.
  ui_->SetAutoReconnect(false);
  PumpMessages();
  EXPECT_EQ(ui_->connects.size(), 3u);
}

TEST_F(ConnectionTest, AnAttemptQueuedForAControllerThatIsGoneDoesNothing) {
  ui_->failures = 1;
  Send(L"CONNECT", {});
  // Destroys the controller while its message is still queued, so the message must not rely on the
  // controller being alive.
  ui_.reset();
  EXPECT_EQ(PumpMessages(), 1);  // ran, found no controller
}

TEST_F(ConnectionTest, AClosedConnectionOnlyChangesTheFlag) {
  MakeReady();
  // A line on a call puts something on screen that closing the connection could wrongly clear.
  ui_->GetLine(1)->SetState(kLineOnCall);
  ui_->UIRefresh();
  const std::wstring before = Last();
  ui_->OnCTIConnectionClosed();
  EXPECT_FALSE(ui_->IsConnected());
  EXPECT_EQ(Last(), before);
  // Unlike a failure, a close queues no reconnect.
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_TRUE(Logged(L"CCTIUserInterface::OnCTIConnectionClosed: Connection closed.\n"));
}

TEST_F(ConnectionTest, TheHostsSessionReachesTheCrmDataAccess) {
  Send(L"UPDATE_SID", {{L"INSTANCE", kCrmInstance}, {L"SID", sid_}});
  // A single entry, instance first and then the session ID, shows that the session was passed on
  // exactly once.
  EXPECT_EQ(ui_->Datagate().sids, (Names{std::wstring(kCrmInstance) + L" " + sid_}));
  EXPECT_EQ(ui_->Datagate().GetSessionId(), sid_);
  EXPECT_EQ(ui_->Datagate().GetInstanceUrl(), kCrmInstance);
  EXPECT_EQ(ui_->GetUserId(), L"agent.one@na1.test");
  // The session ID is kept out of the log, like the password in CONNECT.
  EXPECT_FALSE(Logged(sid_));
}

}  // namespace
}  // namespace cti_test
