/*
 * Drives the softphone controller through its public calls and checks the XML it sends and the
 * state of its lines, buttons, logs and sections. Most tests construct a controller on a recording
 * callback, call CreateControls to get the lines, change some state and then refresh, which sends
 * one document to compare. Later tests make rendering fail, either by an override that throws or
 * by unregistering the DOM class, and check that nothing is sent. The last one checks that the
 * logger and its open file survive the controller that was there first.
 */
#include "callpane/framework/user_interface.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/form.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/party.h"
#include "callpane/framework/tests/test_support.h"
#include "com/creation.h"
#include "registry/registry.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace {

using cti_test::ChildNames;
using cti_test::RecordingCallback;
using Names = std::vector<std::wstring>;

// A controller with a login form, as an adapter builds one.
class FormUI : public CCTIUserInterface {
 public:
  using CCTIUserInterface::CCTIUserInterface;
  // The base class constructor is inherited, so this override is the only difference from the
  // plain controller. The form passes to the caller.
  std::unique_ptr<CCTIForm> CreateLoginForm() override {
    auto form = std::make_unique<CCTIForm>();
    form->AddEditBox(L"AGENT_ID", L"", L"");
    form->AddEditBox(L"PASSWORD", L"", L"")->SetPassword(true);
    return form;
  }
};

// The callback is a member of the fixture, so it outlives the controllers that the test bodies
// create on the stack and that keep sending to it.
class UserInterfaceTest : public ::testing::Test {
 protected:
  // Refreshes once and returns the document that this sent. Comparing with the count before the
  // call keeps documents from earlier calls from being taken for the new one.
  std::wstring Refresh(CCTIUserInterface& ui) {
    const size_t before = callback_.documents.size();
    ui.UIRefresh();
    if (callback_.documents.size() != before + 1) {
      // A fatal assertion cannot be used in a function that returns a value, so this records the
      // failure and returns an empty text.
      ADD_FAILURE() << "no document sent";
      return L"";
    }
    return callback_.documents.back();
  }
  RecordingCallback callback_;
};

// The line exists, as the count of 1 shows, but it starts hidden and so does not appear in the
// document.
TEST_F(UserInterfaceTest, NewSoftphoneShowsTheLogoOnly) {
  FormUI ui(&callback_, 1);
  ui.CreateControls();
  EXPECT_EQ(Refresh(ui), L"<CTIUserInterface LOGGED_IN=\"false\"><CTILogo/></CTIUserInterface>");
  EXPECT_EQ(ui.GetLineCount(), 1);
  EXPECT_FALSE(ui.IsLoggedIn());
}

// The line count passed in takes effect only in CreateControls: without that call the controller
// has 0 lines although 2 were asked for, and rendering still works.
TEST_F(UserInterfaceTest, ConstructionRendersNothingAndCreatesNoControls) {
  CCTIUserInterface ui(&callback_, 2);
  EXPECT_TRUE(callback_.documents.empty());
  EXPECT_EQ(ui.GetLineCount(), 0);
  EXPECT_EQ(ui.GetPreviousCalls(), nullptr);
  EXPECT_EQ(ui.GetAgentState(), L"");
  EXPECT_EQ(Refresh(ui), L"<CTIUserInterface LOGGED_IN=\"false\"><CTILogo/></CTIUserInterface>");
}

TEST_F(UserInterfaceTest, ChildrenRenderInTheirFixedOrder) {
  FormUI ui(&callback_, 2);
  ui.CreateControls();
  ui.SetConnected(true);
  ui.OnAgentStateChange(kAgentLogout);  // shows the login form while connected
  auto* log = new CCTICallLog(&ui, L"Call", 1, true);
  // Only an established call log is made visible by SetSectionsVisible, so this has to come before
  // that call.
  log->SetEstablished(true);
  ui.AddCallLog(log);
  ui.SetSectionsVisible(true, true, true, true);
  ui.SetLogoImageUrl(L"/img/logo.gif");

  ui.ShowStatus(true, L"CONNECTION_FAILED", L"");
  EXPECT_EQ(ChildNames(Refresh(ui)), (Names{L"CTIStaticText", L"CTIForm", L"CTIAgent", L"CTIReasonCodeSet",
                                            L"CTILine", L"CTILine", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
  // Showing the progress bar hides the status; it takes the first place.
  ui.ShowProgress(L"CONNECTING", L"");
  EXPECT_EQ(ChildNames(Refresh(ui)), (Names{L"CTIProgressBar", L"CTIForm", L"CTIAgent", L"CTIReasonCodeSet",
                                            L"CTILine", L"CTILine", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
}

// Status and progress replace each other, so at most one of them is rendered. The whole text is
// compared, which also fixes the order of the attributes.
TEST_F(UserInterfaceTest, StatusAndProgressAttributes) {
  CCTIUserInterface ui(&callback_, 0);
  ui.ShowProgress(L"LOGGING_IN", L"");
  EXPECT_EQ(Refresh(ui),
            L"<CTIUserInterface LOGGED_IN=\"false\"><CTIProgressBar ID=\"LOGGING_IN\" LABEL=\"\"/><CTILogo/>"
            L"</CTIUserInterface>");
  ui.ShowStatus(true, L"CONNECTION_FAILED", L"no route");
  EXPECT_EQ(Refresh(ui),
            L"<CTIUserInterface LOGGED_IN=\"false\"><CTIStaticText ERROR=\"true\" ID=\"CONNECTION_FAILED\" "
            L"LABEL=\"no route\"/><CTILogo/></CTIUserInterface>");
  ui.HideStatus();
  // Being logged in changes the attribute on the root only; it does not make any section visible.
  ui.SetLoggedIn(true);
  EXPECT_EQ(Refresh(ui), L"<CTIUserInterface LOGGED_IN=\"true\"><CTILogo/></CTIUserInterface>");
}

TEST_F(UserInterfaceTest, FixedLinesAreNumberedInOrder) {
  CCTIUserInterface ui(&callback_, 3);
  ui.CreateControls();
  ASSERT_EQ(ui.GetLineCount(), 3);
  // Line numbers start at 1 and run up to the count; a number past the end gives null, as checked
  // for 4 below.
  for (int n = 1; n <= 3; ++n) {
    ASSERT_NE(ui.GetLine(n), nullptr);
    EXPECT_TRUE(ui.GetLine(n)->IsFixed());
    EXPECT_FALSE(ui.GetLine(n)->IsVisible());
  }
  EXPECT_EQ(ui.GetLine(4), nullptr);
  EXPECT_EQ(ui.FindIdleFixedLine(), ui.GetLine(1));
  ui.GetLine(1)->SetState(kLineOnCall);
  EXPECT_EQ(ui.FindIdleFixedLine(), ui.GetLine(2));

  ui.SetSectionsVisible(false, true, false, false);
  // Must follow SetSectionsVisible, which shows the lines again and would undo the hiding.
  ui.GetLine(2)->SetVisible(false);
  const std::wstring xml = Refresh(ui);
  EXPECT_EQ(ChildNames(xml), (Names{L"CTILine", L"CTILine", L"CTILogo"}));
  EXPECT_LT(xml.find(L"LINE_NUMBER=\"1\""), xml.find(L"LINE_NUMBER=\"3\""));
  EXPECT_EQ(xml.find(L"LINE_NUMBER=\"2\""), std::wstring::npos);
}

// With no lines at all, every line counts as idle, and asking for the call of a missing line gives
// an empty text instead of failing.
TEST_F(UserInterfaceTest, NoLinesBelowOne) {
  CCTIUserInterface ui(&callback_, 0);
  ui.CreateControls();
  EXPECT_EQ(ui.GetLineCount(), 0);
  EXPECT_TRUE(ui.AreAllLinesIdle());
  EXPECT_EQ(ui.GetLineCallId(1), L"");
}

TEST_F(UserInterfaceTest, LinesByCallId) {
  CCTIUserInterface ui(&callback_, 3);
  ui.CreateControls();
  EXPECT_EQ(ui.GetLineByCallId(L""), nullptr);  // never matches a line without a call
  ui.GetLine(2)->SetCallObjectId(L"c-7");
  ui.GetLine(3)->SetCallObjectId(L"c-7");
  EXPECT_EQ(ui.GetLineByCallId(L"c-7"), ui.GetLine(2));
  EXPECT_EQ(ui.GetLineByCallId(L"C-7"), nullptr);
  EXPECT_EQ(ui.GetLineCallId(3), L"c-7");
  ui.GetLine(2)->SetCallObjectId(L"");
  EXPECT_EQ(ui.GetLineByCallId(L"c-7"), ui.GetLine(3));
}

TEST_F(UserInterfaceTest, LineButtons) {
  CCTIUserInterface ui(&callback_, 2);
  ui.CreateControls();
  // The last argument decides whether the controller renders at once; with false no document is
  // sent, though the buttons do change.
  ui.SetLineButtons(2, {kButtonRelease, kButtonHold}, false);
  EXPECT_TRUE(callback_.documents.empty());
  EXPECT_TRUE(ui.GetLine(2)->GetButton(kButtonRelease)->IsVisible());
  EXPECT_FALSE(ui.GetLine(1)->GetButton(kButtonRelease)->IsVisible());

  ui.SetLineButtons(9, {kButtonRelease}, true);  // no such line: still renders
  EXPECT_EQ(callback_.documents.size(), 1u);

  ui.SetFixedLineButtons({kButtonAnswer}, true);
  EXPECT_TRUE(ui.GetLine(1)->GetButton(kButtonAnswer)->IsVisible());
  EXPECT_FALSE(ui.GetLine(2)->GetButton(kButtonAnswer)->IsVisible());
  EXPECT_EQ(callback_.documents.size(), 2u);
}

TEST_F(UserInterfaceTest, ButtonsAddedFromATemplateAreCopies) {
  CCTIUserInterface ui(&callback_, 2);
  ui.CreateControls();
  auto button = std::make_unique<CCTIButton>(L"RECORD", L"Record");
  button->SetColor(L"RED");
  ui.AddButtonToLines(130, button.get());
  // Changing and then destroying the template shows that the lines hold their own copies: they
  // stay red and remain usable.
  button->SetColor(L"GREEN");
  button.reset();
  for (int n = 1; n <= 2; ++n) {
    CCTIButton* copy = ui.GetLine(n)->GetButton(130);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetColor(), L"RED");
  }
  // The lines do not share one copy either, so a change to a button on one line leaves the other
  // alone.
  EXPECT_NE(ui.GetLine(1)->GetButton(130), ui.GetLine(2)->GetButton(130));
  ui.RemoveButtonFromLines(130);
  EXPECT_EQ(ui.GetLine(1)->GetButton(130), nullptr);
  EXPECT_EQ(ui.GetLine(2)->GetButton(130), nullptr);
}

TEST_F(UserInterfaceTest, SectionsRespectShowAgentAndEstablishedCalls) {
  CCTIUserInterface ui(&callback_, 1);
  ui.CreateControls();
  auto* answered = new CCTICallLog(&ui, L"Answered", 1, true);
  answered->SetEstablished(true);
  ui.AddCallLog(answered);
  auto* missed = new CCTICallLog(&ui, L"Missed", 1, true);
  ui.AddCallLog(missed);
  // Overrides the first flag of SetSectionsVisible: the agent stays out of the document although
  // that flag is true.
  ui.SetShowAgent(false);
  ui.SetSectionsVisible(true, true, true, true);
  EXPECT_TRUE(answered->IsVisible());
  EXPECT_FALSE(missed->IsVisible());
  EXPECT_TRUE(ui.GetPreviousCalls()->IsVisible());
  EXPECT_EQ(ChildNames(Refresh(ui)),
            (Names{L"CTIReasonCodeSet", L"CTILine", L"CTICallLog", L"CTIPreviousCalls", L"CTILogo"}));
  ui.SetShowAgent(true);
  // Passing false hides what the earlier call had shown, so the lines, the log and the previous
  // calls disappear again and only the agent and the logo are left.
  ui.SetSectionsVisible(true, false, false, false);
  EXPECT_EQ(ChildNames(Refresh(ui)), (Names{L"CTIAgent", L"CTILogo"}));
}

TEST_F(UserInterfaceTest, LineWideOperations) {
  CCTIUserInterface ui(&callback_, 2);
  ui.CreateControls();
  // The two messages differ in their first argument to show that HideLineMessages clears both
  // kinds.
  ui.GetLine(1)->ShowMessage(true, L"ENTER_DIAL_NUMBER", L"");
  ui.GetLine(2)->ShowMessage(false, L"CALL_TRANSFERRED", L"");
  ui.HideLineMessages();
  EXPECT_FALSE(ui.GetLine(1)->GetMessage()->IsVisible());
  EXPECT_FALSE(ui.GetLine(2)->GetMessage()->IsVisible());

  ui.AllowDialpadOnFixedLines(true);
  EXPECT_TRUE(ui.GetLine(1)->GetAllowDialpad());
  EXPECT_TRUE(ui.GetLine(2)->GetAllowDialpad());

  CCTIParty party(&ui, L"5551234", kPartyNone);
  EXPECT_TRUE(ui.AreAllLinesIdle());
  ui.GetLine(2)->AddParty(&party, 0);
  EXPECT_FALSE(ui.AreAllLinesIdle());
  // The party is a local declared after the controller, so it is destroyed first. Taking it off
  // the line here keeps the line from holding on to a party that is gone.
  ui.GetLine(2)->ClearParties();
}

// Fixes the values a new controller has before any setter runs, so a changed default shows up
// here. The line count given to the constructor is readable even though CreateControls was not
// called.
TEST_F(UserInterfaceTest, AccessorDefaults) {
  CCTIUserInterface ui(&callback_, 1);
  EXPECT_TRUE(ui.GetShowWrapup());
  EXPECT_FALSE(ui.GetShowWrapupSave());
  EXPECT_TRUE(ui.GetOption3());
  EXPECT_FALSE(ui.GetOption1());
  EXPECT_FALSE(ui.GetOption2());
  EXPECT_TRUE(ui.GetAutoReconnect());
  EXPECT_FALSE(ui.GetAutoLogin());
  EXPECT_FALSE(ui.IsConnected());
  EXPECT_FALSE(ui.GetAllowSingleStepTransfer());
  EXPECT_FALSE(ui.GetAllowSingleStepConference());
  EXPECT_EQ(ui.GetFixedLineCount(), 1);
  // The CRM data access is made on first use, for this controller, and kept.
  CCTIDatagate* datagate = ui.GetDatagate();
  ASSERT_NE(datagate, nullptr);
  EXPECT_EQ(datagate->GetOwner(), &ui);
  EXPECT_EQ(ui.GetDatagate(), datagate);
  ui.SetExtension(L"4711");
  EXPECT_EQ(ui.GetExtension(), L"4711");
  ui.SetOutsidePrefix(L"9");
  ui.SetLongDistancePrefix(L"1");
  ui.SetInternationalPrefix(L"011");
  // Joins the three prefixes so that one comparison checks them all: 9, 1 and 011 give 91011. A
  // setter that wrote to the wrong field would change the result.
  EXPECT_EQ(ui.GetOutsidePrefix() + ui.GetLongDistancePrefix() + ui.GetInternationalPrefix(), L"91011");
}

// UIRefresh has to catch the error itself, since an exception leaving it would fail the test. A
// depth of 0 afterwards means that each Lock was matched by an Unlock, also on the error path.
TEST_F(UserInterfaceTest, RenderingFailureSendsNothingAndReleasesTheLock) {
  struct Failing : cti_test::LockCounting<CCTIUserInterface> {
    using LockCounting::LockCounting;
    CTIFragment ToXML(IXMLDOMDocument*) override { platform::com::IssueError(E_FAIL); }
  };
  Failing ui(&callback_, 1);
  ui.UIRefresh();
  EXPECT_TRUE(callback_.documents.empty());
  EXPECT_EQ(ui.depth, 0);
}

// Called directly, ToXML passes the error on to its caller; only UIRefresh swallows rendering
// errors.
TEST_F(UserInterfaceTest, RenderingWithoutDocumentRaises) {
  CCTIUserInterface ui(&callback_, 1);
  EXPECT_THROW(ui.ToXML(nullptr), platform::com::ComError);
}

// The DOM class can be made impossible to create by removing its key.
class NoDomTest : public UserInterfaceTest {
 protected:
  // Without the class key, creating a document fails for the whole process until TearDown
  // registers it again. The old log is deleted so that the messages found later come from this
  // run.
  void SetUp() override {
    const std::wstring key = L"CLSID\\" + GuidToString(CLSID_DOMDocument60);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
    log_ = platform::CurrentDirectory() + L"/no_dom.log";
    unlink(platform::WideToUtf8(log_).c_str());
  }
  // Runs even when the test body has failed, so later tests can create documents again.
  void TearDown() override { ASSERT_TRUE(SUCCEEDED(platform::com::RegisterBuiltinClasses())); }
  std::wstring log_;
};

TEST_F(NoDomTest, NothingIsRenderedOrDispatched) {
  struct Exiting : CCTIUserInterface {
    using CCTIUserInterface::CCTIUserInterface;
    // Counts instead of exiting, so the test can tell whether the EXIT message was dispatched.
    void OnExitCommand(CTIStringMap&) override { ++exits; }
    int exits = 0;
  };
  Exiting ui(&callback_, 1);
  ui.CreateControls();
  SetLogFiles(L"", log_);
  SetLogLevel(1);
  ui.UIRefresh();
  // The message is put together as plain text, so it can be built while no DOM document can be
  // created. It is never parsed, and the exit count stays 0.
  ui.UIParseIncomingXMLMessage(cti_test::MessageXml(L"EXIT").c_str());
  EXPECT_TRUE(callback_.documents.empty());
  EXPECT_EQ(ui.exits, 0);
  const std::wstring text = cti_test::ReadFileText(log_);
  EXPECT_NE(text.find(L"CCTIUserInterface::UIRefresh: Failed to CreateInstance on an XML DOM\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"CCTIUserInterface::UIParseIncomingXMLMessage: Failed to CreateInstance on an XML DOM\n"),
            std::wstring::npos);
}

// The logger outlives the controller: after the first one is destroyed, a second controller finds
// the same logger, and writing again must not open the log file a second time.
TEST(UserInterfaceLogger, ControllerCreatedAgainKeepsOneLoggerAndOneFile) {
  const std::wstring log = platform::CurrentDirectory() + L"/recreated.log";
  RecordingCallback callback;
  auto first = std::make_unique<CCTIUserInterface>(&callback, 1);
  CCTILogger* logger = GetLogger();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(logger->GetKind(), kCtiConnectorLog);
  SetLogFiles(L"", log);
  LogString(1, L"first controller", L"");
  first.reset();
  auto second = std::make_unique<CCTIUserInterface>(&callback, 1);
  EXPECT_EQ(GetLogger(), logger);
  LogString(1, L"second controller", L"");
  // On Linux each entry in /proc/self/fd is a symbolic link to what the descriptor has open, so
  // counting the links to the log's full path counts how often it is open. More than 1 would mean
  // a second handle.
  int open = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const ssize_t n = readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target - 1);
    // readlink does not terminate the text, so its length is taken from n. The entries . and ..
    // are no links, give -1 and are skipped.
    if (n > 0 && std::string(target, n) == platform::WideToUtf8(log)) ++open;
  }
  closedir(dir);
  EXPECT_EQ(open, 1);
}

}  // namespace
