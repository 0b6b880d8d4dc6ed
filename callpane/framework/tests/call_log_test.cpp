#include "callpane/framework/call_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "callpane/framework/logger.h"
#include "callpane/framework/related_objects.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"
#include "text/wtext.h"
#include "win32/clock.h"
#include "win32/files.h"

namespace {

using cti_test::Render;

constexpr wchar_t kContact[] = L"003000000000001AAA";  // 18 characters
// The first 15 characters of kContact. The log stores, compares and writes ids in this form.
constexpr wchar_t kContact15[] = L"003000000000001";
// These ids differ in their first three characters, which Add copies into the record name. "Name
// 00Q" in the output therefore points to this one.
constexpr wchar_t kLead[] = L"00Q000000000001";
constexpr wchar_t kAccount[] = L"001000000000001";
constexpr wchar_t kCase[] = L"500000000000001";
constexpr wchar_t kUser[] = L"005000000000001";

// Records what the call log hands to the telephony call.
class CallUI : public CCTIUserInterface {
 public:
  using CCTIUserInterface::CCTIUserInterface;
  // Writes one event per attribute, in the order of the map. An empty map leaves a "nothing"
  // event, so that a call without attributes still shows up in the comparison.
  void SetCallAttributes(const std::wstring& call_id, const CTIStringMap& attributes) override {
    for (const auto& [name, value] : attributes) events.push_back(L"set " + call_id + L" " + name + L"=" + value);
    if (attributes.empty()) events.push_back(L"set " + call_id + L" nothing");
  }
  void RemoveCallAttribute(const std::wstring& call_id, const std::wstring& name) override {
    events.push_back(L"remove " + call_id + L" " + name);
  }
  std::vector<std::wstring> events;
};

using Events = std::vector<std::wstring>;

class CallLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_.CreateControls();
    ui_.GetLine(1)->SetCallObjectId(L"c-1");
  }
  // AddLogObject takes the id by reference and may shorten it, so the helper works on a copy and
  // returns what is left. Pass kind to learn the group in which the record was placed.
  std::wstring Add(CCTICallLog& log, const std::wstring& id, const std::wstring& entity, bool update, bool select,
                   int* kind = nullptr) {
    std::wstring key = id;
    const int result = log.AddLogObject(key, L"Label", L"Name " + id.substr(0, 3), entity, update, select);
    if (kind != nullptr) *kind = result;
    return key;
  }
  cti_test::RecordingCallback callback_;
  CallUI ui_{&callback_, 1};
};

TEST_F(CallLogTest, NewCallLogRendersOnceVisible) {
  CCTICallLog log(&ui_, L"Call 3/7/2026 2:05 PM", 1, true);
  EXPECT_EQ(Render(log), L"");
  log.SetVisible(true);
  // With no records the log has no WHO or WHAT entries, not even the NONE ones, but the comments
  // element is written even when empty.
  EXPECT_EQ(Render(log),
            L"<CTICallLog CALL_OBJECT_ID=\"\" ID=\"\" LABEL=\"Call 3/7/2026 2:05 PM\" LINE=\"1\" OPEN=\"true\">"
            L"<CTIComments VALUE=\"\"/></CTICallLog>");
  // A new log counts as modified before anyone edits it, and as an outbound call until told
  // otherwise.
  EXPECT_TRUE(log.IsModified());
  EXPECT_FALSE(log.IsEstablished());
  EXPECT_EQ(log.GetDuration(), 0);
  EXPECT_EQ(log.GetCallType(), kCallOutbound);
}

TEST_F(CallLogTest, AddLogObjectSortsWhoWhatAndUsers) {
  CCTICallLog log(&ui_, L"Call", 1, true);
  int kind = -1;
  // A user belongs to neither group: the result is 0, and although selection was asked for, no
  // element for it appears in the rendering below.
  EXPECT_EQ(Add(log, kUser, L"USER", false, true, &kind), kUser);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(Add(log, kContact, L"CONTACT", false, false, &kind), kContact15);  // the caller's id is cut too
  EXPECT_EQ(kind, kLogWho);
  Add(log, kAccount, L"ACCOUNT", false, false, &kind);
  EXPECT_EQ(kind, kLogWhat);
  EXPECT_EQ(log.GetWhoId(), L"");
  EXPECT_EQ(log.GetWhatId(), L"");
  log.SetVisible(true);
  // The first record of a group brings a NONE entry ahead of it, which lets the agent undo a
  // choice. As nothing is selected, no entry has a SELECTED attribute.
  EXPECT_EQ(Render(log),
            L"<CTICallLog CALL_OBJECT_ID=\"\" ID=\"\" LABEL=\"Call\" LINE=\"1\" OPEN=\"true\">"
            L"<CTIWho ENTITY_NAME=\"\" ID=\"WHO_NONE\" OBJECT_LABEL=\"\" OBJECT_NAME=\"\"/>"
            L"<CTIWho ENTITY_NAME=\"CONTACT\" ID=\"003000000000001\" OBJECT_LABEL=\"Label\" OBJECT_NAME=\"Name 003\"/>"
            L"<CTIWhat ENTITY_NAME=\"\" ID=\"WHAT_NONE\" OBJECT_LABEL=\"\" OBJECT_NAME=\"\"/>"
            L"<CTIWhat ENTITY_NAME=\"ACCOUNT\" ID=\"001000000000001\" OBJECT_LABEL=\"Label\" OBJECT_NAME=\"Name 001\"/>"
            L"<CTIComments VALUE=\"\"/></CTICallLog>");
}

// The select argument counts when the record is new. For an id already in the log the old
// selection wins, whether that was on or off, so a repeated search cannot overturn the agent's
// choice.
TEST_F(CallLogTest, ReplacingAnEntryKeepsItsSelection) {
  CCTICallLog log(&ui_, L"Call", 1, true);
  Add(log, kContact, L"CONTACT", false, true);
  EXPECT_EQ(log.GetWhoId(), kContact15);
  // A separate variable is needed because the method wants a string it can change, and the
  // constants cannot be bound to that.
  std::wstring again = kContact15;
  log.AddLogObject(again, L"New label", L"New name", L"CONTACT", false, false);
  EXPECT_EQ(log.GetWhoId(), kContact15);
  log.SetVisible(true);
  EXPECT_NE(Render(log).find(L"<CTIWho ENTITY_NAME=\"CONTACT\" ID=\"003000000000001\" OBJECT_LABEL=\"New label\" "
                             L"OBJECT_NAME=\"New name\" SELECTED=\"true\"/>"),
            std::wstring::npos);
  // A replaced entry that was not selected stays unselected even when asked.
  Add(log, kAccount, L"ACCOUNT", false, false);
  Add(log, kAccount, L"ACCOUNT", false, true);
  EXPECT_EQ(log.GetWhatId(), L"");
}

TEST_F(CallLogTest, ALeadExcludesAWhat) {
  CCTICallLog log(&ui_, L"Call", 1, true);
  log.SetVisible(true);
  Add(log, kAccount, L"ACCOUNT", false, true);
  Add(log, kLead, L"LEAD", false, false);
  // Selecting the lead drops the account as the WHAT and takes the whole WHAT group out of the
  // output, although the account stays in the log and can be selected again.
  log.SelectLogObject(kLead, false);
  EXPECT_EQ(log.GetWhoId(), kLead);
  EXPECT_EQ(log.GetWhatId(), L"");
  const std::wstring with_lead = Render(log);
  EXPECT_EQ(with_lead.find(L"CTIWhat"), std::wstring::npos);
  EXPECT_NE(with_lead.find(L"ID=\"00Q000000000001\" OBJECT_LABEL=\"Label\" OBJECT_NAME=\"Name 00Q\" SELECTED=\"true\""),
            std::wstring::npos);

  log.SelectLogObject(kAccount, false);  // a what deselects the lead
  EXPECT_EQ(log.GetWhoId(), L"");
  EXPECT_EQ(log.GetWhatId(), kAccount);
  const std::wstring with_what = Render(log);
  // The lead was selected before, and deselecting it writes false instead of removing the
  // attribute.
  EXPECT_NE(with_what.find(L"OBJECT_NAME=\"Name 00Q\" SELECTED=\"false\""), std::wstring::npos);
  EXPECT_NE(with_what.find(L"OBJECT_NAME=\"Name 001\" SELECTED=\"true\""), std::wstring::npos);
}

TEST_F(CallLogTest, SelectionAndTheNoneEntries) {
  CCTICallLog log(&ui_, L"Call", 1, true);
  Add(log, kContact, L"CONTACT", false, false);
  Add(log, L"003000000000002", L"CONTACT", false, false);
  Add(log, kCase, L"CASE", false, false);
  log.SelectLogObject(kContact15, false);
  // Each group holds one selection, so the second contact replaces the first. The case belongs to
  // the other group and does not disturb it.
  log.SelectLogObject(L"003000000000002", false);
  log.SelectLogObject(kCase, false);
  EXPECT_EQ(log.GetWhoId(), L"003000000000002");
  EXPECT_EQ(log.GetWhatId(), kCase);
  // Clears the person alone; the case stays selected until WHAT_NONE is chosen.
  log.SelectLogObject(L"WHO_NONE", false);
  EXPECT_EQ(log.GetWhoId(), L"");
  EXPECT_EQ(log.GetWhatId(), kCase);
  log.SelectLogObject(L"WHAT_NONE", false);
  EXPECT_EQ(log.GetWhatId(), L"");
  log.SetVisible(true);
  const std::wstring xml = Render(log);
  EXPECT_EQ(xml.find(L"SELECTED=\"true\""), std::wstring::npos);
  EXPECT_EQ(xml.find(L"ID=\"WHO_NONE\" OBJECT_LABEL=\"\" OBJECT_NAME=\"\" SELECTED"), std::wstring::npos);
}

TEST_F(CallLogTest, EmptyIdChangesNothingNotEvenModified) {
  // Counts how often the selection is handed on, without needing a line or a call.
  struct Probe : CCTICallLog {
    using CCTICallLog::CCTICallLog;
    void UpdateCallAttributes() override { ++updates; }
    int updates = 0;
  };
  Probe log(&ui_, L"Call", 1, true);
  log.SelectLogObject(L"", true);
  EXPECT_EQ(log.updates, 0);
  // The contact was never added to this log, yet the selection is handed on: an id is not checked
  // against the entries. Only an empty one is turned away.
  log.SelectLogObject(kContact15, true);
  EXPECT_EQ(log.updates, 1);
  // With the last argument false the choice is stored without being handed to the call, so the
  // count stays at 1.
  log.SelectLogObject(kCase, false);
  EXPECT_EQ(log.updates, 1);
  log.ClearSelection(kLogWhat);  // always hands the selection on
  EXPECT_EQ(log.updates, 2);
}

TEST_F(CallLogTest, SelectionIsHandedToTheCallWhileAttached) {
  CCTICallLog log(&ui_, L"Call", 1, true);
  Add(log, kContact, L"CONTACT", false, false);
  Add(log, kAccount, L"ACCOUNT", false, false);
  log.SelectLogObject(kContact15, true);
  // Each group without a selection is removed from the call, then the rest is set in one go as
  // entity and id joined by a colon. Without the removal, an earlier choice would linger on the
  // call.
  EXPECT_EQ(ui_.events, (Events{L"remove c-1 LOG_WHAT", L"set c-1 LOG_WHO=CONTACT:003000000000001"}));
  ui_.events.clear();
  log.SelectLogObject(kAccount, true);
  EXPECT_EQ(ui_.events,
            (Events{L"set c-1 LOG_WHAT=ACCOUNT:001000000000001", L"set c-1 LOG_WHO=CONTACT:003000000000001"}));
  ui_.events.clear();
  log.ClearSelection(kLogWho);
  log.ClearSelection(kLogWhat);
  // Each clearing hands on the full state. The first removes LOG_WHO and sets LOG_WHAT again; the
  // second removes both, LOG_WHO once more included, and ends with an empty set.
  EXPECT_EQ(ui_.events, (Events{L"remove c-1 LOG_WHO", L"set c-1 LOG_WHAT=ACCOUNT:001000000000001",
                                L"remove c-1 LOG_WHO", L"remove c-1 LOG_WHAT", L"set c-1 nothing"}));
  ui_.events.clear();
  log.SetComments(L"Called back");
  // Comments travel alone, without repeating the selection.
  EXPECT_EQ(ui_.events, (Events{L"set c-1 COMMENTS=Called back"}));
  EXPECT_EQ(log.GetComments(), L"Called back");

  ui_.events.clear();
  // After detaching, changes stay in the log and still render, but no event reaches the call.
  log.SetAttachedToCall(false);
  log.SelectLogObject(kContact15, true);
  log.SetComments(L"After the call");
  EXPECT_TRUE(ui_.events.empty());
  log.SetVisible(true);
  EXPECT_NE(Render(log).find(L"<CTIComments VALUE=\"After the call\"/>"), std::wstring::npos);
}

TEST_F(CallLogTest, SearchResultsAreTakenWhenTheyNameTheCallUnambiguously) {
  // Builds one search result set of the given type. The set's label later becomes OBJECT_LABEL in
  // the log, and the record's own name becomes OBJECT_NAME.
  auto set = [](const wchar_t* type, std::initializer_list<const wchar_t*> ids) {
    auto s = std::make_unique<CCTIRelatedObjectSet>(type, std::wstring(type) + L" label", L"plural");
    for (const wchar_t* id : ids) s->AddRelatedObject(std::make_unique<CCTIRelatedObject>(id, L"Record"));
    return s;
  };
  const std::wstring log_file = platform::CurrentDirectory() + L"/related.log";
  // Starts from a missing file, so that the "more related objects" line can only come from this
  // run.
  unlink(platform::WideToUtf8(log_file).c_str());
  SetLogFiles(L"", log_file);
  SetLogLevel(2);

  {  // one contact: selected
    CCTICallLog log(&ui_, L"Call", 1, true);
    CTIRelatedObjectSetList sets;
    sets.push_back(set(L"CONTACT", {kContact}));
    ui_.events.clear();
    log.AddRelatedObjects(sets);
    // A single match is selected and handed to the call at once, with its 18-character id cut to
    // 15.
    EXPECT_EQ(log.GetWhoId(), kContact15);
    EXPECT_EQ(ui_.events, (Events{L"remove c-1 LOG_WHAT", L"set c-1 LOG_WHO=CONTACT:003000000000001"}));
    log.SetVisible(true);
    EXPECT_NE(Render(log).find(L"<CTIWho ENTITY_NAME=\"CONTACT\" ID=\"003000000000001\" OBJECT_LABEL=\"CONTACT label\" "
                               L"OBJECT_NAME=\"Record\" SELECTED=\"true\"/>"),
              std::wstring::npos);
  }
  {  // one contact and one account: both
    CCTICallLog log(&ui_, L"Call", 1, true);
    CTIRelatedObjectSetList sets;
    sets.push_back(set(L"CONTACT", {kContact}));
    sets.push_back(set(L"ACCOUNT", {kAccount}));
    log.AddRelatedObjects(sets);
    // The limit applies per group: one contact and one account do not compete, so both are taken.
    EXPECT_EQ(log.GetWhoId(), kContact15);
    EXPECT_EQ(log.GetWhatId(), kAccount);
  }
  {  // two contacts: nothing, and the line is logged
    CCTICallLog log(&ui_, L"Call", 1, true);
    CTIRelatedObjectSetList sets;
    sets.push_back(set(L"CONTACT", {kContact, L"003000000000002"}));
    log.AddRelatedObjects(sets);
    EXPECT_EQ(log.GetWhoId(), L"");
    log.SetVisible(true);
    // With two candidates neither is even listed, so the agent sees no half-made choice.
    EXPECT_EQ(Render(log).find(L"CTIWho"), std::wstring::npos);
  }
  const std::wstring more = L"CCTICallLog::AddRelatedObjects: There are more related objects than can be associated "
                            L"with this call\n";
  // Kept as the reference for the last case: an empty result set must leave the file exactly as it
  // is now.
  const std::wstring text = cti_test::ReadFileText(log_file);
  EXPECT_NE(text.find(more), std::wstring::npos);
  {  // none: nothing, nothing logged
    CCTICallLog log(&ui_, L"Call", 1, true);
    CTIRelatedObjectSetList sets;
    sets.push_back(set(L"CONTACT", {}));
    ui_.events.clear();
    log.AddRelatedObjects(sets);
    EXPECT_TRUE(ui_.events.empty());
  }
  EXPECT_EQ(cti_test::ReadFileText(log_file), text);
  SetLogLevel(1);
}

TEST_F(CallLogTest, FieldsAndFlags) {
  CCTICallLog log(&ui_, L"", 2, false);
  // An empty label is left out entirely, whereas empty ids are written as empty attributes.
  EXPECT_EQ(cti_test::AttributesOf(log),
            (CTIStringMap{{L"CALL_OBJECT_ID", L""}, {L"ID", L""}, {L"LINE", L"2"}, {L"OPEN", L"false"}}));
  log.SetOpen(true);
  log.SetLine(3);
  log.SetCallObjectId(L"c-3");
  log.SetDuration(42);
  log.SetCallType(kCallInbound);
  log.SetDisposition(L"SALE");
  log.SetEstablished(true);
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(log.GetLine(), 3);
  EXPECT_EQ(log.GetCallObjectId(), L"c-3");
  EXPECT_EQ(log.GetDuration(), 42);
  EXPECT_EQ(log.GetCallType(), kCallInbound);
  EXPECT_EQ(log.GetDisposition(), L"SALE");
  EXPECT_TRUE(log.IsEstablished());
  // Duration, call type and disposition are kept in the log but do not appear among its
  // attributes.
  EXPECT_EQ(cti_test::AttributesOf(log),
            (CTIStringMap{{L"CALL_OBJECT_ID", L"c-3"}, {L"ID", L""}, {L"LINE", L"3"}, {L"OPEN", L"true"}}));
}

class PreviousCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallClock(&clock_); }
  void TearDown() override { platform::InstallClock(nullptr); }
  // The id is part of the label as well, so a text search for "c-6" finds a log by either
  // attribute.
  std::unique_ptr<CCTICallLog> Log(const std::wstring& call_id) {
    auto log = std::make_unique<CCTICallLog>(&ui_, L"Call " + call_id, 1, false);
    log->SetCallObjectId(call_id);
    return log;
  }
  // 2026-03-07 23:30 UTC is the 8th at UTC+1.
  platform::ManualClock clock_{1772926200000, 60};
  cti_test::RecordingCallback callback_;
  CCTIUserInterface ui_{&callback_, 1};
};

TEST_F(PreviousCallsTest, KeepsFiveWritesThreeWithTheLocalDate) {
  CCTIPreviousCalls calls;
  EXPECT_EQ(Render(calls), L"");
  calls.SetVisible(true);
  // The report date follows local time: the day is 8, although it is still the 7th in UTC. The
  // other report attributes are absent until set.
  EXPECT_EQ(Render(calls), L"<CTIPreviousCalls OPEN=\"false\" REPORT_DAY=\"8\" REPORT_MONTH=\"3\" REPORT_YEAR=\"2026\"/>");
  // Adding the sixth log pushes out c-1, leaving c-2 to c-6. Of these the output shows c-6, c-5
  // and c-4, newest first; c-3 and c-2 can still be found.
  for (int i = 1; i <= 6; ++i) calls.AddCallLog(Log(L"c-" + std::to_wstring(i)));
  EXPECT_EQ(calls.FindCallLog(L"c-1"), nullptr);  // the oldest was destroyed
  for (int i = 2; i <= 6; ++i) EXPECT_NE(calls.FindCallLog(L"c-" + std::to_wstring(i)), nullptr) << i;
  const std::wstring xml = Render(calls);
  EXPECT_EQ(cti_test::ChildNames(xml), (std::vector<std::wstring>{L"CTICallLog", L"CTICallLog", L"CTICallLog"}));
  EXPECT_LT(xml.find(L"c-6"), xml.find(L"c-5"));
  EXPECT_LT(xml.find(L"c-5"), xml.find(L"c-4"));
  EXPECT_EQ(xml.find(L"c-3"), std::wstring::npos);
  // The logs were hidden when handed in, so adding them is what made them visible.
  EXPECT_TRUE(calls.FindCallLog(L"c-6")->IsVisible());
}

TEST_F(PreviousCallsTest, RemoveFindAndClear) {
  CCTIPreviousCalls calls;
  calls.AddCallLog(Log(L"same"));
  auto newer = Log(L"same");
  // The pointer has to be read before the move, which leaves the unique_ptr empty.
  CCTICallLog* newest = newer.get();
  calls.AddCallLog(std::move(newer));
  // Duplicate ids are allowed, and a lookup returns the most recently added log.
  EXPECT_EQ(calls.FindCallLog(L"same"), newest);
  // Removal goes by object, not by id, so the older log with the same id stays. Ownership passes
  // to the caller, and holding it here keeps the pointer valid for the second attempt, which
  // returns null.
  std::unique_ptr<CCTICallLog> taken = calls.RemoveCallLog(newest);
  EXPECT_EQ(taken.get(), newest);
  EXPECT_NE(calls.FindCallLog(L"same"), nullptr);
  EXPECT_EQ(calls.RemoveCallLog(newest), nullptr);
  calls.SetOpen(true);
  calls.SetReportText(L"My calls");
  calls.SetReportUrl(L"/00O");
  calls.SetReportVisible(true);
  calls.SetVisible(true);
  EXPECT_NE(Render(calls).find(L"<CTIPreviousCalls OPEN=\"true\" REPORT_DAY=\"8\" REPORT_MONTH=\"3\" "
                               L"REPORT_TEXT=\"My calls\" REPORT_URL=\"/00O\" REPORT_VISIBLE=\"true\" "
                               L"REPORT_YEAR=\"2026\">"),
            std::wstring::npos);
  // Clearing also folds the list shut, so an open list does not reopen when new calls arrive.
  calls.Clear();
  EXPECT_FALSE(calls.IsOpen());
  EXPECT_EQ(calls.FindCallLog(L"same"), nullptr);
}

TEST_F(PreviousCallsTest, ControllerMovesLogsBetweenTheListAndThePreviousCalls) {
  ui_.CreateControls();
  auto* log = new CCTICallLog(&ui_, L"Call", 1, true);
  log->SetCallObjectId(L"c-1");
  ui_.AddCallLog(log);
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), log);
  EXPECT_EQ(ui_.FindCallLogByLine(1), log);
  EXPECT_EQ(ui_.FindCallLogByLine(2), nullptr);
  // Saving moves the log out of the current list and makes the previous calls visible.
  ui_.SaveCallLog(log, true);
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), nullptr);
  EXPECT_EQ(ui_.GetPreviousCalls()->FindCallLog(L"c-1"), log);
  EXPECT_TRUE(ui_.GetPreviousCalls()->IsVisible());
  // The controller must take the log out of the previous calls when it comes back. Were it left
  // there, two lists would own the same object.
  ui_.AddCallLog(log);  // back from the previous calls
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), log);
  EXPECT_EQ(ui_.GetPreviousCalls()->FindCallLog(L"c-1"), nullptr);
  ui_.ClearCallLogs();
  EXPECT_EQ(ui_.FindCallLog(L"c-1"), nullptr);
}

}  // namespace
