// The search worker: the searches of a call on its own thread, their results
// on the call's line, party and call log on the adapter's thread, failures,
// calls that end first, and the stop with searches queued.
#include "callpane/framework/search_worker.h"

#include <gtest/gtest.h>

#include "callpane/framework/record_ids.h"
#include "callpane/framework/tests/worker_fixture.h"

namespace cti_test {
namespace {

using platform::deskkit::Fault;
using platform::deskkit::Operation;

// The part of a number search that follows the search term, with the objects and fields of the
// inbound layout. The objects are in alphabetical order and Id is the last field of each. A change
// to the layout in the fixture has to be made here and in the two texts below as well.
const std::wstring kInboundReturning =
    L" IN PHONE FIELDS RETURNING ACCOUNT(Phone,Name,Id),CASE(CaseNumber,Subject,Id),"
    L"CONTACT(Phone,Title,DoNotCall,FirstName,LastName,Id),LEAD(Company,FirstName,LastName,Id)";
const std::wstring kSelectCase = L"Select CaseNumber,Subject,Id From CASE Where ";
// The same fields in the same order as CONTACT has in the number search: a record is read alike
// whichever step finds it.
const std::wstring kSelectContact = L"Select Phone,Title,DoNotCall,FirstName,LastName,Id From CONTACT Where ";

std::vector<std::wstring> Types(const CTIRelatedObjectSetList& results) {
  std::vector<std::wstring> types;
  for (const auto& set : results) types.push_back(set->GetObjectType());
  return types;
}
// Puts the labels of all sets into one list, set by set. It does not show where one set ends, so
// tests that care about the object types use Types besides.
std::vector<std::wstring> Labels(const CTIRelatedObjectSetList& results) {
  std::vector<std::wstring> labels;
  for (const auto& set : results) {
    for (const auto& object : set->GetRelatedObjects()) labels.push_back(object->GetLabel());
  }
  return labels;
}

// Logs in with a layout and a few records, then lets tests place calls on lines and search for
// them. Results come back on the test's own thread, so they take effect only while the test pumps
// messages, which the tests use to decide what happens first.
class SearchWorkerTest : public WorkerTest {
 protected:
  // A call on a line: its caller's party and its call log.
  struct Call {
    // None of these pointers owns its object: the line is the controller's, the party is kept by
    // parties_ and the log is handed to the controller.
    CCTILine* line;
    CCTIParty* party;
    CCTICallLog* log;
  };

  void SetUp() override {
    WorkerTest::SetUp();
    AddStandardLayout();
    // Northwind and Grace share the number ending in 0100, so a search for it gives two sets. The
    // one ending in 0101 finds Ada alone.
    northwind_ = crm_->AddRecord(L"Account", {{L"Name", L"Northwind"}, {L"Phone", L"(415) 555-0100"}});
    grace_ = crm_->AddRecord(L"Contact", {{L"FirstName", L"Grace"}, {L"LastName", L"Hopper"},
                                          {L"Phone", L"(415) 555-0100"}, {L"DoNotCall", L"true"}});
    ada_ = crm_->AddRecord(L"Contact", {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}, {L"Title", L"CTO"},
                                        {L"Phone", L"(415) 555-0101"}});
    // The case has no telephone number, so it can be found by its case number or its id but not by
    // a number search.
    case_ = crm_->AddRecord(L"Case", {{L"CaseNumber", L"00001001"}, {L"Subject", L"Late order"}});
    // Comes last, so that the layout and the records are in place when the workers start.
    Login();
  }

  Call StartCall(int line_number, const std::wstring& call_id, const std::wstring& ani) {
    CCTILine* line = ui_->GetLine(line_number);
    // The same line is used for case after case. Resetting it and hiding its message keeps the
    // previous call's "no results" from being taken for this one's.
    line->Reset();
    line->HideMessage();
    line->SetCallObjectId(call_id);
    // The line is given a plain pointer, so the fixture keeps the party until the test ends. This
    // also lets a test look at the party after its line has been reset.
    parties_.push_back(std::make_unique<CCTIParty>(ui_.get(), ani, 0));
    line->AddParty(parties_.back().get(), 0);
    auto* log = new CCTICallLog(ui_.get(), L"Call", line_number, true);
    log->SetAttachedToCall(false);
    // The line and the log carry the same call id. Results arrive with nothing but that id, so it
    // is what leads them to both.
    log->SetCallObjectId(call_id);
    log->SetVisible(true);
    ui_->AddCallLog(log);  // the controller owns it
    return {line, parties_.back().get(), log};
  }
  // Searches for the call and waits until its results have been handled.
  void SearchAndWait(const std::wstring& call_id, const std::wstring& number, const CTIStringMap& attached) {
    // Waits for one more than the number handled so far, not for a fixed count, so that the helper
    // can be used several times in a test.
    const size_t handled = recording_->looked_up.size();
    Datagate().SearchAsync(call_id, kLayoutInbound, number, attached, true);
    ASSERT_TRUE(PumpUntil([&] { return recording_->looked_up.size() == handled + 1; }));
  }

  // The statements of the search worker: those of the workers without the
  // save worker's one query at its start.
  std::vector<std::wstring> SearchStatements() {
    // Both workers write to the same journal. The save worker's query runs at a time of its own,
    // so leaving it in would make the expected lists depend on timing.
    std::vector<std::wstring> statements;
    for (const auto& entry : WorkerJournal()) {
      if (entry.operation != L"Query" && entry.operation != L"Search") continue;
      if (entry.detail != L"Select MasterLabel, IsClosed From TaskStatus") statements.push_back(entry.detail);
    }
    return statements;
  }
  bool ShowsMessage(CCTILine* line, const std::wstring& id) {
    // A search without results is shown as plain information, so a message marked as an error does
    // not count.
    return line->GetMessage()->IsVisible() && line->GetMessage()->GetId() == id && !line->GetMessage()->IsError();
  }

  std::wstring northwind_, grace_, ada_, case_;
  std::vector<std::unique_ptr<CCTIParty>> parties_;
};

TEST_F(SearchWorkerTest, ANumberSearchReachesThePartyAndTheCallLog) {
  const Call call = StartCall(1, L"call-1", L"4155550101");
  // Taken after the call is set up, so that the one document more at the end is the one sent for
  // the results.
  const size_t documents = callback_.documents.size();
  SearchAndWait(L"call-1", L"4155550101", {});

  EXPECT_EQ(SearchStatements(), (std::vector<std::wstring>{L"FIND {4155550101}" + kInboundReturning}));
  const CTIRelatedObjectSetList& sets = call.party->GetRelatedObjectSets();
  ASSERT_EQ(Types(sets), (std::vector<std::wstring>{L"CONTACT"}));
  // The same sets as the search on the adapter's thread makes.
  CTIRelatedObjectSetList expected;
  // Runs the same search on this thread as a reference. Comparing the rendered sets covers labels,
  // fields and order without listing them here.
  Datagate().Search(kLayoutInbound, L"4155550101", {}, nullptr, expected, true);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(Render(*sets[0]), Render(*expected[0]));
  // The only record found names the call: the call log takes it.
  EXPECT_EQ(call.log->GetWhoId(), RecordIdKey(ada_));
  EXPECT_FALSE(ShowsMessage(call.line, L"NO_RESULTS_FOUND"));
  EXPECT_EQ(callback_.documents.size(), documents + 1);

  // The CRM was asked on the worker's thread (SearchStatements), the results
  // were handled on the adapter's.
  EXPECT_EQ(recording_->threads, std::vector<DWORD>{GetCurrentThreadId()});
  EXPECT_TRUE(Logged(L"CCTIDatagateSearchThread::ThreadSearch: Asynchronous search started."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSearchThread::ThreadSearch: Asynchronous search complete."));
}

// The steps run in a fixed order: the records named for the call log, then the IVR data, then the
// number. A later step runs only if the earlier ones gave the party nothing. For example, case
// number 99 finds nothing and the number search follows, while 00001001 finds the case and no FIND
// is sent.
TEST_F(SearchWorkerTest, TheStepsOfASearch) {
  // A profile can be queried but is not in the inbound layout. It is selected in the call log
  // without being shown for the party, and so does not stop the number search.
  const std::wstring profile = crm_->AddRecord(L"Profile", {{L"Name", L"Standard User"}});
  struct Case {
    const char* name;
    CTIStringMap attached;
    std::wstring number;
    std::vector<std::wstring> statements;
    std::vector<std::wstring> labels;
    std::wstring who, what;  // selected in the call log afterwards
  };
  const std::wstring find_ada = L"FIND {4155550101}" + kInboundReturning;
  // The statements are compared word for word. The object type goes into the query as it was
  // written, so Contact stays Contact. In the number search brackets and hyphens get a backslash,
  // as they have a meaning of their own there. For an object the user may not use no query is sent
  // at all.
  const Case cases[] = {
      {"a who names a record: no IVR and no number search",
       {{L"LOG_WHO", L"CONTACT:" + grace_}, {L"Case.CaseNumber", L"00001001"}},
       L"4155550101",
       {kSelectContact + L"Id='" + grace_ + L"'"},
       {L"Grace Hopper"},
       RecordIdKey(grace_),
       L""},
      {"the object type in other case",
       {{L"LOG_WHO", L"Contact:" + grace_}},
       L"4155550101",
       {L"Select Phone,Title,DoNotCall,FirstName,LastName,Id From Contact Where Id='" + grace_ + L"'"},
       {L"Grace Hopper"},
       RecordIdKey(grace_),
       L""},
      {"a who without an object type: the what and the rest go on",
       {{L"LOG_WHO", L"garbage"}, {L"LOG_WHAT", L"CASE:" + case_}},
       L"4155550101",
       {kSelectCase + L"Id='" + case_ + L"'"},
       {L"00001001"},
       L"",
       RecordIdKey(case_)},
      {"a what outside the layout reaches only the call log",
       {{L"LOG_WHAT", L"Profile:" + profile}},
       L"4155550101",
       {L"Select Name From Profile Where Id='" + profile + L"'", find_ada},
       {L"Ada Lovelace"},
       RecordIdKey(ada_),
       RecordIdKey(profile)},
      {"an object the user may not use", {{L"LOG_WHO", L"Secret:abc"}}, L"4155550101", {find_ada}, {L"Ada Lovelace"},
       RecordIdKey(ada_), L""},
      {"IVR data finds a case: no number search",
       {{L"Case.CaseNumber", L"00001001"}},
       L"4155550101",
       {kSelectCase + L"CaseNumber='00001001'"},
       {L"00001001"},
       L"",
       RecordIdKey(case_)},
      {"IVR data that finds nothing leaves the number search",
       {{L"Case.CaseNumber", L"99"}},
       L"4155550101",
       {kSelectCase + L"CaseNumber='99'", find_ada},
       {L"Ada Lovelace"},
       RecordIdKey(ada_),
       L""},
      {"the number as the caller's telephone wrote it",
       {},
       L"(415) 555-0101",
       {L"FIND {\\(415\\) 555\\-0101}" + kInboundReturning},
       {L"Ada Lovelace"},
       RecordIdKey(ada_),
       L""},
      {"no number", {{L"Case.CaseNumber", L"99"}}, L"", {kSelectCase + L"CaseNumber='99'"}, {}, L"", L""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every case has its own call id, so results can only reach the call they were asked for.
    const std::wstring call_id = L"call-" + std::to_wstring(++n);
    const Call call = StartCall(1, call_id, c.number);
    // The journal keeps growing over the cases, so the number of statements before the search
    // marks where this case's begin.
    const size_t before = SearchStatements().size();
    SearchAndWait(call_id, c.number, c.attached);
    const std::vector<std::wstring> statements = SearchStatements();
    EXPECT_EQ(std::vector<std::wstring>(statements.begin() + static_cast<long>(before), statements.end()),
              c.statements)
        << c.name;
    EXPECT_EQ(Labels(call.party->GetRelatedObjectSets()), c.labels) << c.name;
    EXPECT_EQ(call.log->GetWhoId(), c.who) << c.name;
    EXPECT_EQ(call.log->GetWhatId(), c.what) << c.name;
    // The message has to appear exactly when the party got no records, which here is the case
    // without a number.
    EXPECT_EQ(ShowsMessage(call.line, L"NO_RESULTS_FOUND"), c.labels.empty()) << c.name;
  }
  EXPECT_TRUE(Logged(L"CCTIDatagateSearchThread::ThreadSearch: Error: no object type found in call log value "
                     L"garbage."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::GenerateLogQuery: The object Secret is not valid for this user; could not "
                     L"create query with that object."));
}

TEST_F(SearchWorkerTest, ARecordNamedForTheCallLogIsSelectedThere) {
  const Call call = StartCall(1, L"call-1", L"4155550100");
  // Each named record is used twice: it is selected in the call log and also shown for the party.
  // As both are found, the number is not searched for, which would have brought in Northwind.
  SearchAndWait(L"call-1", L"4155550100", {{L"LOG_WHO", L"CONTACT:" + grace_}, {L"LOG_WHAT", L"CASE:" + case_}});
  EXPECT_EQ(call.log->GetWhoId(), RecordIdKey(grace_));
  EXPECT_EQ(call.log->GetWhatId(), RecordIdKey(case_));
  const std::wstring xml = Render(*call.log);
  // The entity name is the object type from the attached data, while the label and the name come
  // from the CRM. SELECTED shows that the log took the record and did not just list it.
  EXPECT_NE(xml.find(L"<CTIWho ENTITY_NAME=\"CONTACT\" ID=\"" + RecordIdKey(grace_) +
                     L"\" OBJECT_LABEL=\"Contact\" OBJECT_NAME=\"Grace Hopper\" SELECTED=\"true\"/>"),
            std::wstring::npos)
      << platform::WideToUtf8(xml);
  EXPECT_NE(xml.find(L"<CTIWhat ENTITY_NAME=\"CASE\" ID=\"" + RecordIdKey(case_) +
                     L"\" OBJECT_LABEL=\"Case\" OBJECT_NAME=\"00001001\" SELECTED=\"true\"/>"),
            std::wstring::npos)
      << platform::WideToUtf8(xml);
  // The who comes before the what, unlike in a number search, where CASE stands before CONTACT.
  EXPECT_EQ(Types(call.party->GetRelatedObjectSets()), (std::vector<std::wstring>{L"CONTACT", L"CASE"}));
}

TEST_F(SearchWorkerTest, NumberSearchesHidePersonAccounts) {
  crm_->AddField(L"Contact", {L"IsPersonAccount", L"Is Person Account", kFieldBoolean, false});
  // Has the same number as Grace and Northwind, so a search that did not hide it would return a
  // third label.
  crm_->AddRecord(L"Contact", {{L"LastName", L"Person"}, {L"Phone", L"(415) 555-0100"}, {L"IsPersonAccount", L"true"}});
  // The new field was added after the login. The datagate is reset and given the session again so
  // that it notices the field; the ASSERT below makes sure it did.
  Datagate().Reset();
  Datagate().UpdateSid(kInstance, sid_);
  ASSERT_TRUE(CCTIDatagate::HasPersonAccounts());

  const Call first = StartCall(1, L"call-1", L"4155550100");
  SearchAndWait(L"call-1", L"4155550100", {});
  EXPECT_EQ(Labels(first.party->GetRelatedObjectSets()), (std::vector<std::wstring>{L"Northwind", L"Grace Hopper"}));
  const Call second = StartCall(2, L"call-2", L"");
  // Hiding applies to searches by number. One that asks for the person by name still has to find
  // the record.
  SearchAndWait(L"call-2", L"", {{L"Contact.LastName", L"Person"}});
  EXPECT_EQ(Labels(second.party->GetRelatedObjectSets()), (std::vector<std::wstring>{L"Person"}));
}

TEST_F(SearchWorkerTest, ResultsOfACallThatHasEndedAreDropped) {
  const Call call = StartCall(1, L"call-1", L"4155550101");
  Datagate().SearchAsync(L"call-1", kLayoutInbound, L"4155550101", {}, true);
  // The results can be handled only while this thread pumps, and it has not done so yet. The reset
  // therefore comes first however fast the worker is.
  call.line->Reset();  // the call ends before its results come
  // Counted after the reset, so that a document sent for the reset itself is not taken for one
  // about the results.
  const size_t documents = callback_.documents.size();
  ASSERT_TRUE(PumpUntil([&] { return !recording_->looked_up.empty(); }));
  // The reply still arrived and was handled. What is dropped is its effect on the line, the party
  // and the display.
  EXPECT_EQ(recording_->looked_up, std::vector<std::wstring>{L"call-1"});
  EXPECT_TRUE(call.party->GetRelatedObjectSets().empty());
  EXPECT_FALSE(ShowsMessage(call.line, L"NO_RESULTS_FOUND"));
  EXPECT_EQ(callback_.documents.size(), documents);
}

TEST_F(SearchWorkerTest, TwoCallsGetTheirResultsInTheOrderAsked) {
  const Call first = StartCall(1, L"call-1", L"4155550101");
  const Call second = StartCall(2, L"call-2", L"4155550100");
  Datagate().SearchAsync(L"call-1", kLayoutInbound, L"4155550101", {}, true);
  // Queued while the first search may still be running. One worker takes the requests in turn, so
  // the order of the answers does not depend on how long each search takes.
  Datagate().SearchAsync(L"call-2", kLayoutInbound, L"4155550100", {}, true);
  ASSERT_TRUE(PumpUntil([&] { return recording_->looked_up.size() == 2; }));
  EXPECT_EQ(recording_->looked_up, (std::vector<std::wstring>{L"call-1", L"call-2"}));
  EXPECT_EQ(Labels(first.party->GetRelatedObjectSets()), std::vector<std::wstring>{L"Ada Lovelace"});
  EXPECT_EQ(Labels(second.party->GetRelatedObjectSets()), (std::vector<std::wstring>{L"Northwind", L"Grace Hopper"}));
  // One who and one what: the second call's log takes both.
  EXPECT_EQ(first.log->GetWhoId(), RecordIdKey(ada_));
  EXPECT_EQ(second.log->GetWhoId(), RecordIdKey(grace_));
  EXPECT_EQ(second.log->GetWhatId(), RecordIdKey(northwind_));
}

// Each fault hits one step of the search. When the log query or the IVR query fails, the number
// search still finds Ada. When the number search fails no step is left, and the agent sees the
// same message as for a caller who is not known.
TEST_F(SearchWorkerTest, FailedQueriesAreLoggedAndTheSearchGoesOn) {
  struct Case {
    const char* name;
    Fault fault;
    CTIStringMap attached;
    std::wstring logged;
    std::vector<std::wstring> labels;
  };
  const std::wstring injected = L"INJECTED_FAULT: failure switched on by a test.";
  const Case cases[] = {
      {"the log query", {Operation::kQuery, L"Where Id=", 0, 1}, {{L"LOG_WHO", L"CONTACT:" + grace_}},
       L"CCTIDatagate::RunLogQuery: Error running query: " + injected, {L"Ada Lovelace"}},
      {"an IVR query", {Operation::kQuery, L"From CASE", 0, 1}, {{L"Case.CaseNumber", L"00001001"}},
       L"CCTIDatagateSearchThread::ThreadSearch: Error running IVR query: " + injected, {L"Ada Lovelace"}},
      {"the number search", {Operation::kSearch, L"", 0, 1}, {},
       L"CCTIDatagateSearchThread::ThreadSearch: Error running ANI query: " + injected, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring call_id = L"call-" + std::to_wstring(++n);
    const Call call = StartCall(1, call_id, L"4155550101");
    // The fault strikes once, so a later query of the same search goes through and can show that
    // the search went on.
    crm_->InjectFault(c.fault);
    SearchAndWait(call_id, L"4155550101", c.attached);
    EXPECT_TRUE(Logged(c.logged)) << c.name;
    EXPECT_EQ(Labels(call.party->GetRelatedObjectSets()), c.labels) << c.name;
    EXPECT_EQ(ShowsMessage(call.line, L"NO_RESULTS_FOUND"), c.labels.empty()) << c.name;
    crm_->ClearFaults();
  }
}

TEST_F(SearchWorkerTest, AWorkerWithoutASessionFindsNothing) {
  StopWorkers();
  // After the stop the controls are made again, as StartCall needs a line to put the call on.
  ui_->CreateControls();
  // The main session is made; every later one (the workers') is not.
  crm_->InjectFault({Operation::kCreateSession, L"", 1, -1});
  Datagate().UpdateSid(kInstance, sid_);
  const Call call = StartCall(1, L"call-1", L"4155550101");
  SearchAndWait(L"call-1", L"4155550101", {{L"LOG_WHO", L"CONTACT:" + grace_}, {L"Case.CaseNumber", L"00001001"}});
  // All three steps are tried and each logs its own failure, with no error text to add because
  // there is no session. The search still ends with a reply, so the line gets its message and does
  // not wait for ever.
  EXPECT_TRUE(Logged(L"CCTIDatagate::RunLogQuery: Error running query: ."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSearchThread::ThreadSearch: Error running IVR query: ."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSearchThread::ThreadSearch: Error running ANI query: ."));
  EXPECT_TRUE(call.party->GetRelatedObjectSets().empty());
  EXPECT_TRUE(ShowsMessage(call.line, L"NO_RESULTS_FOUND"));
}

TEST_F(SearchWorkerTest, CommentsOfTheCallGoToItsCallLogAtOnce) {
  const Call call = StartCall(1, L"call-1", L"4155550101");
  Datagate().SearchAsync(L"call-1", kLayoutInbound, L"4155550101", {{L"COMMENTS", L"VIP"}}, true);
  // Checked before any message is pumped, so the comments can only have been set within
  // SearchAsync. They do not wait for the results.
  EXPECT_EQ(call.log->GetComments(), L"VIP");
  ASSERT_TRUE(PumpUntil([&] { return recording_->looked_up.size() == 1; }));
}

TEST_F(SearchWorkerTest, StoppingWithSearchesQueuedDeliversNothingAfterwards) {
  std::vector<Call> calls;
  for (int i = 1; i <= 2; ++i) calls.push_back(StartCall(i, L"call-" + std::to_wstring(i), L"4155550101"));
  for (int i = 0; i < 6; ++i) {
    // Six searches for two calls in turn: i % 2 + 1 gives 1, 2, 1, 2, 1, 2. That is enough for
    // some to be waiting still when the stop comes.
    Datagate().SearchAsync(L"call-" + std::to_wstring(i % 2 + 1), kLayoutInbound, L"4155550101",
                           {{L"LOG_WHO", L"CONTACT:" + ada_}}, true);
  }
  StopWorkers();
  // Every request and reply is freed by the time the stop returns...
  EXPECT_EQ(SearchRequest::Live(), 0);
  const size_t calls_made = crm_->Journal().size();
  // ...no result reaches the controller...
  DispatchQueued();
  // Both lines still have their calls, so a reply that got through would be recorded here.
  EXPECT_TRUE(recording_->looked_up.empty());
  // ...and nothing runs afterwards.
  EXPECT_EQ(crm_->Journal().size(), calls_made);
}

TEST_F(SearchWorkerTest, WithoutASessionNothingIsSearched) {
  StopWorkers();  // the controller's next datagate has no session yet
  ui_->CreateControls();
  const Call call = StartCall(1, L"call-1", L"4155550101");
  crm_->ClearJournal();
  Datagate().SearchAsync(L"call-1", kLayoutInbound, L"4155550101", {{L"COMMENTS", L"VIP"}}, true);
  EXPECT_TRUE(Logged(L"CCTIDatagate::SearchAsync: Could not search; search thread does not exist."));
  // The comments need no search, so they reach the log even when the search itself is refused.
  EXPECT_EQ(call.log->GetComments(), L"VIP");
  // A search that is refused must not leave its request behind.
  EXPECT_EQ(SearchRequest::Live(), 0);
  EXPECT_TRUE(crm_->Journal().empty());
}

}  // namespace
}  // namespace cti_test
