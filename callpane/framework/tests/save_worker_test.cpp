// The save worker: call logs as Task records, the agent's extension and login
// parameters, the texts it reads at its start, its failures and its stop, on
// its own thread against the embedded CRM.
#include "callpane/framework/save_worker.h"

#include <gtest/gtest.h>

#include <optional>

#include "callpane/framework/record_ids.h"
#include "callpane/framework/tests/worker_fixture.h"
#include "win32/clock.h"

namespace cti_test {
namespace {

using platform::deskkit::Fault;
using platform::deskkit::Operation;
using Fields = std::map<std::wstring, std::wstring>;

// The address the worker is expected to fetch the password code from. It is built from kInstance,
// the instance the fixture's sessions use, so the expected HTTP calls follow the fixture if that
// instance changes.
const std::wstring kOfflineCodeUrl = std::wstring(kInstance) + L"/servlet/servlet.OfflineCode";

// Gives the local date as two-digit month, two-digit day and four-digit year, so 5 March 2026
// becomes 03/05/2026. Those ten characters and the terminator fit in the 16 of the buffer. The
// system time's 16-bit members are widened to unsigned because %u reads an unsigned int.
std::wstring TodayText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  swprintf(text, 16, L"%02u/%02u/%04u", unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wYear});
  return text;
}

// Adds the records that a saved call log points at to the CRM of WorkerTest. Tests use it in two
// ways: through Datagate() after Login(), where the worker's thread does the saving and the test
// has to pump or stop, or by calling the static operations of CCTIDatagateSaveThread on a session
// of the test's own, where the result is there on return.
class SaveWorkerTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    // The open status is added before the closed one. A worker that took the first row instead of
    // looking at IsClosed would write Open, and the tests that expect Done would fail.
    crm_->AddRecord(L"TaskStatus", {{L"MasterLabel", L"Open"}, {L"IsClosed", L"false"}});
    crm_->AddRecord(L"TaskStatus", {{L"MasterLabel", L"Done"}, {L"IsClosed", L"true"}});
    contact_ = crm_->AddRecord(L"Contact", {{L"FirstName", L"Grace"}, {L"LastName", L"Hopper"}});
    account_ = crm_->AddRecord(L"Account", {{L"Name", L"Northwind"}});
    // The lead serves the case where the who rules out a what. MakeLog and CallLogRequest both
    // start from the contact, which allows one.
    lead_ = crm_->AddRecord(L"Lead", {{L"LastName", L"Lee"}, {L"Company", L"Acme"}});
  }

  // An answered inbound call's log with a who and a what selected.
  std::unique_ptr<CCTICallLog> MakeLog(const std::wstring& call_id) {
    // The label given here, Call 1, is what LogFields expects as the Task's Subject. A change to
    // any value set in this helper needs the same change there, since the tests compare the whole
    // set of fields.
    auto log = std::make_unique<CCTICallLog>(ui_.get(), L"Call 1", 1, true);
    log->SetAttachedToCall(false);
    log->SetCallObjectId(call_id);
    log->SetCallType(kCallInbound);
    log->SetDuration(75);
    log->SetDisposition(L"Resolved");
    log->SetComments(L"Asked about the order");
    // The ids are handed over in local copies, so contact_ and account_ stay as they were for the
    // comparisons, whatever the calls do with their arguments.
    std::wstring who = contact_, what = account_;
    log->AddLogObject(who, L"Contact", L"Grace Hopper", L"CONTACT", false, true);
    log->AddLogObject(what, L"Account", L"Northwind", L"ACCOUNT", false, true);
    return log;
  }
  // The fields that MakeLog's log is written with.
  Fields LogFields(const std::wstring& call_id, const std::wstring& date) {
    // The date is a parameter because the worker picks it at the time of the save. Status is not
    // in the log at all: Done is the closed status that the worker read from the CRM at its start.
    // The ids are expected in the form RecordIdKey gives them. There is no Id entry, as a create
    // has none; the update test adds it.
    return {{L"ActivityDate", date},
            {L"CallDisposition", L"Resolved"},
            {L"CallDurationInSeconds", L"75"},
            {L"CallObject", call_id},
            {L"CallType", L"Inbound"},
            {L"Description", L"Asked about the order"},
            {L"OwnerId", user_},
            {L"Status", L"Done"},
            {L"Subject", L"Call 1"},
            {L"WhatId", RecordIdKey(account_)},
            {L"WhoId", RecordIdKey(contact_)}};
  }
  // A call-log request as the thread object builds it, for the worker's
  // operations called directly.
  std::unique_ptr<SaveRequest> CallLogRequest() {
    // Disposition, comments and record_id are left unset. A test that saves this request as it is
    // therefore gets a create, and a Task without CallDisposition and Description. The closed
    // status has to be filled in here, because a directly called operation has no worker start
    // behind it that would have read one.
    auto request = std::make_unique<SaveRequest>();
    request->user_id = user_;
    request->call_id = L"call-9";
    request->label = L"Call 9";
    request->duration = 30;
    request->call_type = kCallInbound;
    request->closed_status = L"Done";
    request->who_id = RecordIdKey(contact_);
    request->what_id = RecordIdKey(account_);
    // Without this mark ThreadUpsertCallLog sends nothing to the CRM, so a request meant to be
    // written must carry it.
    request->modified = true;
    return request;
  }
  // The save worker's thread: the one whose session has its 45 s time-outs.
  DWORD SaveThread() {
    // A thread is recognised by what its session did, as the test has no handle to the worker. The
    // session is first given time-outs of 11 and then the 45 looked for here, so matching on the
    // operation alone would not tell the workers apart.
    for (const auto& entry : WorkerJournal()) {
      if (entry.operation == L"ConnectTimeout" && entry.detail == L"45") return entry.thread_id;
    }
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded and
    // 0 returned. No thread has the id 0 on Windows, so CallsOn then gives an empty list.
    ADD_FAILURE() << "no save worker session";
    return 0;
  }
  // Gives the calls of one thread in journal order, each as the operation, a blank and its detail.
  // The blank is there even when the detail is empty, which is why a session's creation has to be
  // expected as "CreateSession " with a blank at its end.
  std::vector<std::wstring> CallsOn(DWORD thread) {
    std::vector<std::wstring> calls;
    for (const auto& entry : crm_->Journal()) {
      if (entry.thread_id == thread) calls.push_back(entry.operation + L" " + entry.detail);
    }
    return calls;
  }

  std::wstring contact_, account_, lead_;
};

// --------------------------------------------------------------- call logs

TEST_F(SaveWorkerTest, ACallLogIsCreatedAndThenUpdated) {
  Login();
  // The date is taken before the save and again after it, and either one is accepted. A run that
  // starts at 23:59 on 03/05 and saves after midnight thus still passes with 03/06.
  const std::wstring before = TodayText();
  std::unique_ptr<CCTICallLog> log = MakeLog(L"call-1");
  Datagate().UpsertCallLog(log.get());
  // The worker's report reaches recording_ through the message queue of this thread, so the test
  // must pump messages to see it. The check is an ASSERT because the lines below read the first
  // report.
  ASSERT_TRUE(PumpUntil([&] { return recording_->saved.size() == 1; }));

  const auto tasks = crm_->Records(L"Task");
  ASSERT_EQ(tasks.size(), 1u);
  const std::wstring task = tasks.front().id;
  // The report pairs the call's id with the id of the new Task, which is what lets a caller store
  // the Task's id in the right log for the next save.
  EXPECT_EQ(recording_->saved.front(), std::make_pair(std::wstring(L"call-1"), task));
  const auto created = Written(L"Create", L"Task");
  ASSERT_EQ(created.size(), 1u);
  // The date is read out of the written record and put back into the expected fields. The
  // comparison then covers the complete set, so a field too many fails as well as one that is
  // missing or wrong.
  const std::wstring date = created.front().at(L"ActivityDate");
  EXPECT_TRUE(date == before || date == TodayText()) << platform::WideToUtf8(date);
  EXPECT_EQ(created.front(), LogFields(L"call-1", date));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Creating call log..."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Call log created successfully."));

  // With the Task's id (as the previous calls keep it) the next save updates
  // that Task.
  log->SetId(task);
  // The changed comment tells the second save from the first: apart from the added Id, and the
  // date if midnight passes, Description is the one field that should differ.
  log->SetComments(L"Called back");
  Datagate().UpsertCallLog(log.get());
  ASSERT_TRUE(PumpUntil([&] { return recording_->saved.size() == 2; }));
  // If no update was written, at(0) throws and the test fails here instead of comparing against a
  // made-up date.
  Fields updated = LogFields(L"call-1", Written(L"Update", L"Task").at(0).at(L"ActivityDate"));
  updated[L"Id"] = task;
  updated[L"Description"] = L"Called back";
  EXPECT_EQ(Written(L"Update", L"Task"), std::vector<Fields>{updated});
  // Still one Task: the second save must not have created another beside the first.
  EXPECT_EQ(crm_->Records(L"Task").size(), 1u);
  EXPECT_EQ(crm_->FindRecord(task)->values.at(L"Description"), L"Called back");
  EXPECT_EQ(recording_->saved.back(), std::make_pair(std::wstring(L"call-1"), task));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Call log updated successfully."));

  // Both reports came on the adapter's thread, not the worker's.
  EXPECT_EQ(recording_->threads, (std::vector<DWORD>{GetCurrentThreadId(), GetCurrentThreadId()}));
  // The session id gives access to the CRM, so it must not turn up in the log.
  EXPECT_FALSE(Logged(sid_));
}

// Runs one request through ThreadUpsertCallLog per case. The first function of a case changes the
// request and the second makes the matching change to the expected fields, so a case states just
// its difference from CallLogRequest. The name is printed on a failure to show which row it was.
TEST_F(SaveWorkerTest, TheTaskFieldsFollowTheCallLog) {
  struct Case {
    const char* name;
    std::function<void(SaveRequest&)> change;
    std::function<void(Fields&)> expect;
  };
  const Case cases[] = {
      {"inbound", [](SaveRequest&) {}, [](Fields&) {}},
      {"outbound", [](SaveRequest& r) { r.call_type = kCallOutbound; },
       [](Fields& f) { f[L"CallType"] = L"Outbound"; }},
      {"internal", [](SaveRequest& r) { r.call_type = kCallInternal; },
       [](Fields& f) { f[L"CallType"] = L"Internal"; }},
      {"unknown call type", [](SaveRequest& r) { r.call_type = 7; }, [](Fields& f) { f[L"CallType"] = L""; }},
      {"disposition and comments",
       [](SaveRequest& r) {
         // The base request has neither text and its expected fields have neither entry: an unset
         // disposition or comment is left out of the Task. Once set, both must appear.
         r.disposition = L"Sale";
         r.comments = L"Two seats";
       },
       [](Fields& f) {
         f[L"CallDisposition"] = L"Sale";
         f[L"Description"] = L"Two seats";
       }},
      {"no who and no what",
       [](SaveRequest& r) {
         // Cleared ids behave differently from unset texts. WhoId and WhatId stay in the written
         // record, without a record to point at, and are not left out.
         r.who_id.clear();
         r.what_id.clear();
       },
       [](Fields& f) {
         f[L"WhoId"] = L"";
         f[L"WhatId"] = L"";
       }},
      {"a lead leaves out the what",
       [this](SaveRequest& r) { r.who_id = RecordIdKey(lead_); },
       [this](Fields& f) {
         f[L"WhoId"] = RecordIdKey(lead_);
         // The entry is removed, not blanked: with a lead as the who, WhatId must not be written
         // at all, although the request still names the account. The request has no field set for
         // the type of the who, so the id alone has to show that it is a lead.
         f.erase(L"WhatId");
       }},
  };
  DeskKitSession session = OwnSession();
  for (const Case& c : cases) {
    // Written reads the journal, so it is emptied for each case; the count of one below would
    // otherwise fail from the second case on.
    crm_->ClearJournal();
    // A fresh request for each case keeps one case's change, such as the lead, from reaching the
    // next.
    std::unique_ptr<SaveRequest> request = CallLogRequest();
    c.change(*request);
    CCTIDatagateSaveThread::ThreadUpsertCallLog(session.Get(), *request);
    const auto created = Written(L"Create", L"Task");
    ASSERT_EQ(created.size(), 1u) << c.name;
    Fields expected = {{L"ActivityDate", created.front().at(L"ActivityDate")},
                       {L"CallDurationInSeconds", L"30"},
                       {L"CallObject", L"call-9"},
                       {L"CallType", L"Inbound"},
                       {L"OwnerId", user_},
                       {L"Status", L"Done"},
                       {L"Subject", L"Call 9"},
                       {L"WhatId", RecordIdKey(account_)},
                       {L"WhoId", RecordIdKey(contact_)}};
    c.expect(expected);
    EXPECT_EQ(created.front(), expected) << c.name;
  }
  EXPECT_TRUE(Logged(
      L"CCTIDatagateSaveThread::ThreadUpsertCallLog: The Who was a lead, so the selected What must be ignored."));
  // No case sets record_id, so each of the seven must have created a Task of its own.
  EXPECT_EQ(crm_->Records(L"Task").size(), std::size(cases));
}

// The mark is looked at after the first log line is written, so "Creating call log..." appears
// even though no call follows it. That line in a log is thus no proof that a Task was created.
TEST_F(SaveWorkerTest, AnUnmodifiedCallLogIsNotWritten) {
  DeskKitSession session = OwnSession();
  // Opening the session makes journal entries too. They are cleared first, so that an empty
  // journal afterwards means the save made no CRM call of any kind.
  crm_->ClearJournal();
  std::unique_ptr<SaveRequest> request = CallLogRequest();
  request->modified = false;
  CCTIDatagateSaveThread::ThreadUpsertCallLog(session.Get(), *request);
  EXPECT_TRUE(crm_->Journal().empty());
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Creating call log..."));
}

TEST_F(SaveWorkerTest, TheActivityDateIsTodayInTheUsersFormat) {
  // 23:30 UTC on 2026-03-05 is half past midnight on the 6th an hour east of
  // UTC: the local date counts.
  platform::ManualClock clock(1772753400000, 60);
  // The date is expected to come from the installed clock, so the test can fix the moment and the
  // offset of 60 minutes without touching the computer's own time.
  platform::InstallClock(&clock);
  DeskKitSession session = OwnSession();
  CCTIDatagateSaveThread::ThreadUpsertCallLog(session.Get(), *CallLogRequest());
  // The clock is a local object, so it is taken out before the first ASSERT. A failing ASSERT
  // leaves the function at once, and a clock still installed would then be a dangling pointer for
  // the tests that follow.
  platform::InstallClock(nullptr);
  ASSERT_EQ(Written(L"Create", L"Task").size(), 1u);
  EXPECT_EQ(Written(L"Create", L"Task").front().at(L"ActivityDate"), L"03/06/2026");
}

// Covers the two ways a save can fail: the CRM answers with a refusal, logged as Error, or the
// call itself fails, logged as COM Error. Neither may escape from ThreadUpsertCallLog as an
// exception, since the worker has to go on to its next request.
TEST_F(SaveWorkerTest, FailedSavesAreLoggedAndNotReported) {
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    std::wstring record_id;
    std::wstring logged;
  };
  const std::wstring injected = L"INJECTED_FAULT: failure switched on by a test";
  // In a fault, the first number is how many matching calls pass before it strikes and the second
  // how many it then hits, so 0, 1 means the very next call. A final true makes the CRM refuse the
  // record; without it the call fails. The last case injects nothing and names a Task that does
  // not exist, so the CRM's own answer is logged.
  const Case cases[] = {
      {"refused create", Fault{Operation::kCreate, L"Task", 0, 1, true}, L"",
       L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Error creating call log: " + injected + L"."},
      {"failed create", Fault{Operation::kCreate, L"Task", 0, 1}, L"",
       L"CCTIDatagateSaveThread::ThreadUpsertCallLog: COM Error creating call log: " + injected + L"."},
      {"no Task record", Fault{Operation::kNewRecord, L"Task", 0, 1}, L"",
       L"CCTIDatagateSaveThread::ThreadUpsertCallLog: COM Error creating call log: " + injected + L"."},
      {"failed update", Fault{Operation::kUpdate, L"Task", 0, 1}, L"00T5g000000Zz9Z",
       L"CCTIDatagateSaveThread::ThreadUpsertCallLog: COM Error updating call log: " + injected + L"."},
      {"a Task that is gone", std::nullopt, L"00T5g000000Zz9Z",
       L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Error updating call log: ENTITY_IS_DELETED"},
  };
  DeskKitSession session = OwnSession();
  for (const Case& c : cases) {
    if (c.fault) crm_->InjectFault(*c.fault);
    std::unique_ptr<SaveRequest> request = CallLogRequest();
    // The record id decides between the two paths: with one the request is an update, without one
    // a create.
    request->record_id = c.record_id;
    CCTIDatagateSaveThread::ThreadUpsertCallLog(session.Get(), *request);
    EXPECT_TRUE(Logged(c.logged)) << c.name;
    // A fault that its case did not use up would otherwise strike in the next one and be logged
    // under the wrong name.
    crm_->ClearFaults();
  }
  EXPECT_TRUE(crm_->Records(L"Task").empty());
  EXPECT_FALSE(Logged(L"successfully"));

  // On the worker: a failed save reports nothing, the next one is reported.
  Login();
  crm_->InjectFault({Operation::kCreate, L"Task", 0, 1, true});
  std::unique_ptr<CCTICallLog> failing = MakeLog(L"call-1");
  std::unique_ptr<CCTICallLog> saved = MakeLog(L"call-2");
  // Both logs are queued before any report is handled. The worker takes them in this order, so the
  // one-time fault falls on call-1 and call-2 is created normally.
  Datagate().UpsertCallLog(failing.get());
  Datagate().UpsertCallLog(saved.get());
  ASSERT_TRUE(PumpUntil([&] { return !recording_->saved.empty(); }));
  EXPECT_EQ(recording_->saved.front().first, L"call-2");
  // By the time the report for call-2 has arrived, call-1 is long finished. Nothing left in the
  // queue means that its failure was not reported late either.
  EXPECT_EQ(DispatchQueued(), 0);
  EXPECT_EQ(recording_->saved.size(), 1u);
  EXPECT_EQ(crm_->Records(L"Task").size(), 1u);
}

// --------------------------------------------------------------- the extension

TEST_F(SaveWorkerTest, TheExtensionIsStoredOnTheUser) {
  ui_->SetExtension(L"2041");  // no session yet: nothing to store it with
  Login();
  ui_->SetExtension(L"2042");
  // A stored extension is not reported back, so there is nothing to pump for. Stopping the workers
  // finishes the queued requests first, after which the journal can be read.
  StopWorkers();
  // Exactly one update is expected. The 2041 set before the login must not have been kept back and
  // sent once there was a session.
  EXPECT_EQ(Written(L"Update", L"User"), (std::vector<Fields>{{{L"Extension", L"2042"}, {L"Id", user_}}}));
  EXPECT_EQ(crm_->FindRecord(user_)->values.at(L"Extension"), L"2042");
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserExtension: Updated user's extension to 2042."));
}

TEST_F(SaveWorkerTest, AnExtensionTheCrmRefusesIsNotReportedAsStored) {
  DeskKitSession session = OwnSession();
  SaveRequest request;
  request.user_id = user_;
  request.extension = L"2042";
  crm_->InjectFault({Operation::kUpdate, L"User", 0, 1, true});
  CCTIDatagateSaveThread::ThreadSaveUserExtension(session.Get(), request);
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserExtension: Error updating user extension: "
                     L"INJECTED_FAULT: failure switched on by a test."));
  // The same request again, now with the call failing where it was refused before. The two are
  // logged with different texts, and the success line must be missing after both.
  crm_->InjectFault({Operation::kUpdate, L"User", 0, 1});
  CCTIDatagateSaveThread::ThreadSaveUserExtension(session.Get(), request);
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserExtension: COM error updating user extension: "
                     L"INJECTED_FAULT: failure switched on by a test."));
  EXPECT_FALSE(Logged(L"Updated user's extension"));
  // The field was never set on the user, so its absence shows that neither attempt changed the
  // record.
  EXPECT_EQ(crm_->FindRecord(user_)->values.count(L"Extension"), 0u);
}

// --------------------------------------------------------------- login parameters

TEST_F(SaveWorkerTest, LoginParametersAreStoredWithTheScrambledPassword) {
  // This row names the client that the parameter rows have to be written as. It is found by the
  // key path of the first parameter, CTI/ followed by AGENT_ID.
  crm_->AddRecord(L"CustomSetupDefinition", {{L"KeyPath", L"CTI/AGENT_ID"}, {L"ClientName", L"CTI Admin"}});
  Login();
  Datagate().SaveUserParamsToCustomSetup({{L"AGENT_ID", L"alex"}, {L"EXTENSION", L"2001"}, {L"PASSWORD", L"s3cret!"}});
  StopWorkers();

  // The password is scrambled with the reverse of the servlet's code and not with the code itself.
  // Whoever reads it back has to turn the code round in the same way.
  const std::wstring key = CCTIDatagate::Reverse(kOfflineCode);
  const std::wstring scrambled = CCTIDatagate::EncryptString(L"s3cret!", key);
  EXPECT_EQ(Written(L"Create", L"CustomSetup"),
            (std::vector<Fields>{{{L"KeyPath", L"CTI/AGENT_ID"}, {L"ParentId", user_}, {L"Value", L"alex"}},
                                 {{L"KeyPath", L"CTI/EXTENSION"}, {L"ParentId", user_}, {L"Value", L"2001"}},
                                 {{L"KeyPath", L"CTI/PASSWORD"}, {L"ParentId", user_}, {L"Value", scrambled}}}));
  EXPECT_EQ(CCTIDatagate::DecryptString(scrambled, key), L"s3cret!");

  // The code is asked for the worker's session; the rows go out as the
  // definition's client, and the session is the adapter's client again after.
  const std::wstring code_parameter = L"SetUrlParameter " + kOfflineCodeUrl + L" sid=" + sid_;
  std::vector<std::wstring> calls = CallsOn(SaveThread());
  // Drops everything the thread did before it asked for the code, which is mainly the set-up of
  // its session. If the request for the code is not found, the whole list is dropped and the
  // comparison below fails.
  calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), code_parameter));
  // The order matters. The code comes first because the password row cannot be filled without it.
  // One query serves all three rows. The three records are made before the first is created, so a
  // record that cannot be made stops the save while nothing has been written. The last call puts
  // the client back; later saves on this session would otherwise go out as CTI Admin.
  EXPECT_EQ(calls, (std::vector<std::wstring>{
                       code_parameter,
                       L"HttpRequest GET " + kOfflineCodeUrl,
                       L"Query Select c.ClientName From CustomSetupDefinition c Where KeyPath='CTI/AGENT_ID'",
                       L"SetSoapHeader CallOptions/client=CTI Admin",
                       L"NewRecord CustomSetup",
                       L"NewRecord CustomSetup",
                       L"NewRecord CustomSetup",
                       L"Create CustomSetup",
                       L"Create CustomSetup",
                       L"Create CustomSetup",
                       L"SetSoapHeader CallOptions/client=Kestrova/",
                   }));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: Encrypting password."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: Save complete."));
  // The log must hold neither form of the password: the scrambled one can be turned back by anyone
  // with the code.
  EXPECT_FALSE(Logged(L"s3cret!"));
  EXPECT_FALSE(Logged(scrambled));
  EXPECT_FALSE(Logged(sid_));

  // The next login reads the password back in the clear.
  Datagate().UpdateSid(kInstance, crm_->StartSession(user_));
  // The CRM holds the scrambled text, so getting s3cret! here means that the login fetched the
  // code and derived the same key as the save did.
  EXPECT_EQ(ui_->GetLoginParams().at(L"PASSWORD"), L"s3cret!");
  EXPECT_EQ(ui_->GetLoginParams().at(L"AGENT_ID"), L"alex");
}

// A missing code must not lead to the password being stored as it is. The password is left out and
// the other parameters are saved as usual.
TEST_F(SaveWorkerTest, WithoutTheCodeThePasswordIsNotStored) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"the servlet gives no code", [this] { crm_->SetOfflineCode(L""); }},
      {"the code request fails", [this] { crm_->InjectFault({Operation::kHttpRequest, L"OfflineCode", 0, 1}); }},
  };
  DeskKitSession session = OwnSession();
  for (const Case& c : cases) {
    crm_->ClearJournal();
    c.arrange();
    SaveRequest request;
    request.user_id = user_;
    // The session id and the instance are given to the request itself, because the code is fetched
    // over HTTP from the instance's address and not through the session's record calls.
    request.session_id = sid_;
    request.instance_url = kInstance;
    request.params = {{L"AGENT_ID", L"alex"}, {L"PASSWORD", L"s3cret!"}};
    CCTIDatagateSaveThread::ThreadSaveUserParams(session.Get(), request);
    EXPECT_EQ(Written(L"Create", L"CustomSetup"),
              (std::vector<Fields>{{{L"KeyPath", L"CTI/AGENT_ID"}, {L"ParentId", user_}, {L"Value", L"alex"}}}))
        << c.name;
    crm_->ClearFaults();
  }
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: Unable to get encryption code from OfflineCode "
                     L"servlet.  Will not save unencrypted password."));
  EXPECT_FALSE(Logged(L"s3cret!"));

  // Only a password, and no code: nothing at all is written.
  crm_->ClearJournal();
  crm_->SetOfflineCode(L"");
  SaveRequest request;
  // With the password left out no parameter remains, so the save has no row to create.
  request.params = {{L"PASSWORD", L"s3cret!"}};
  CCTIDatagateSaveThread::ThreadSaveUserParams(session.Get(), request);
  EXPECT_TRUE(Written(L"Create", L"CustomSetup").empty());
}

TEST_F(SaveWorkerTest, FailedParameterRowsAreLoggedAndTheClientIsRestored) {
  crm_->AddRecord(L"CustomSetupDefinition", {{L"KeyPath", L"CTI/AGENT_ID"}, {L"ClientName", L"CTI Admin"}});
  DeskKitSession session = OwnSession();
  SaveRequest request;
  request.user_id = user_;
  request.params = {{L"AGENT_ID", L"alex"}, {L"EXTENSION", L"2001"}};
  // The first CustomSetup create passes and the second is refused. With two parameters, the row
  // for AGENT_ID goes through and the one for EXTENSION fails.
  crm_->InjectFault({Operation::kCreate, L"CustomSetup", 1, 1, true});
  CCTIDatagateSaveThread::ThreadSaveUserParams(session.Get(), request);
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: COM error creating custom setup rows: "));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: Object error: INJECTED_FAULT: failure switched "
                     L"on by a test."));
  EXPECT_FALSE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: Save complete."));
  // The client must be put back after a failure too, as the worker keeps using the same session
  // for later requests.
  EXPECT_EQ(Calls({L"SetSoapHeader"}).back(), L"SetSoapHeader CallOptions/client=Kestrova/");

  // A CustomSetup record that cannot be made ends the save, also as the
  // adapter's own client.
  crm_->InjectFault({Operation::kNewRecord, L"CustomSetup", 0, 1});
  // Cleared so that the client changes counted below belong to this second save alone.
  crm_->ClearJournal();
  CCTIDatagateSaveThread::ThreadSaveUserParams(session.Get(), request);
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserParams: COM error setting up custom setup objects: "
                     L"INJECTED_FAULT"));
  // The records are all made before any is created, so failing at the first one leaves no row
  // behind, not even a partial set.
  EXPECT_TRUE(Written(L"Create", L"CustomSetup").empty());
  EXPECT_EQ(Calls({L"SetSoapHeader"}), (std::vector<std::wstring>{L"SetSoapHeader CallOptions/client=CTI Admin",
                                                                   L"SetSoapHeader CallOptions/client=Kestrova/"}));
}

TEST_F(SaveWorkerTest, AParameterNameIsQueriedAsALiteral) {
  DeskKitSession session = OwnSession();
  SaveRequest request;
  request.user_id = user_;
  // In C++ notation this name is O'Brien followed by one backslash. The quote would end the
  // literal in the query and the backslash would swallow the closing quote, so each must be sent
  // with a backslash before it.
  request.params = {{L"O'Brien\\", L"x"}};
  CCTIDatagateSaveThread::ThreadSaveUserParams(session.Get(), request);
  EXPECT_EQ(OwnStatements().front(),
            L"Select c.ClientName From CustomSetupDefinition c Where KeyPath='CTI/O\\'Brien\\\\'");
  EXPECT_FALSE(Logged(L"CCTIDatagate::GetValueFromQuery: Error getting query results"));
  // No definition exists for this name, so the query finds no client. The parameter is stored all
  // the same.
  EXPECT_EQ(Written(L"Create", L"CustomSetup").size(), 1u);
}

// --------------------------------------------------------------- the worker's start

TEST_F(SaveWorkerTest, TheClosedStatusAndSubjectComeFromTheCrm) {
  crm_->SetLabel(L"CTI", L"100", 1033, L"SoftPhone", L"CallLogTaskSubject", L"Anruf {0} {1}");
  DeskKitSession session = OwnSession();
  // Called directly, this does what the worker does at its start: it reads the closed status and
  // the subject text and puts both into the datagate passed in.
  CCTIDatagateSaveThread::ThreadInitializeSave(session.Get(), &Datagate());
  EXPECT_EQ(Datagate().GetClosedTaskStatus(), L"Done");
  EXPECT_EQ(Datagate().GetCallLogSubjectFormat(), L"Anruf {0} {1}");
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadInitializeSave: Using Done for task completed status."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadInitializeSave: COM Error getting local label files: "
                     L"LABELS_UNAVAILABLE"));
  // The local labels are tried before the server. With none stored yet the first attempt fails,
  // which is logged as an error though it is the normal course of a first start, and the server is
  // asked next.
  EXPECT_EQ(Calls({L"Query", L"LabelsLocal", L"LabelsFromServer"}),
            (std::vector<std::wstring>{L"Query Select MasterLabel, IsClosed From TaskStatus",
                                       L"LabelsLocal CTI 100 1033", L"LabelsFromServer CTI 100 1033"}));
  // The labels loaded from the server are kept locally.
  crm_->ClearJournal();
  CCTIDatagateSaveThread::ThreadInitializeSave(session.Get(), &Datagate());
  EXPECT_EQ(Calls({L"LabelsLocal", L"LabelsFromServer"}), (std::vector<std::wstring>{L"LabelsLocal CTI 100 1033"}));
}

TEST_F(SaveWorkerTest, WithoutCrmTextsTheDefaultsAreUsed) {
  // This CRM takes the place of the fixture's for the whole test. It starts without any records,
  // so it needs a user of its own before a session can be opened on it.
  auto crm = platform::deskkit::EmbeddedCrm::CreateInMemory();  // no statuses, no labels
  platform::deskkit::InstallCrm(crm);
  const std::wstring user = crm->AddRecord(L"User", {{L"Username", L"agent.two@na1.test"}});
  DeskKitSession session = CCTIDatagate::CreateDeskKit();
  CCTIDatagate::SetSessionInstanceAndSid(session.Get(), kInstance, crm->StartSession(user));
  CCTIDatagateSaveThread::ThreadInitializeSave(session.Get(), &Datagate());
  // The query succeeded but returned no closed status, and Completed is used instead. This differs
  // from a query that fails, as the last part of the test shows.
  EXPECT_EQ(Datagate().GetClosedTaskStatus(), L"Completed");
  EXPECT_EQ(Datagate().GetCallLogSubjectFormat(), L"Call {0} {1}");
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadInitializeSave: COM Error getting label files from server: "
                     L"LABELS_UNAVAILABLE"));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadInitializeSave: Will use default subject text."));

  // A status query that fails keeps the status the datagate had.
  crm->InjectFault({Operation::kQuery, L"TaskStatus", 0, 1});
  // Closed is neither the default nor a value from the CRM, so finding it afterwards proves that
  // the failed query left the setting alone.
  Datagate().SetClosedTaskStatus(L"Closed");
  CCTIDatagateSaveThread::ThreadInitializeSave(session.Get(), &Datagate());
  EXPECT_EQ(Datagate().GetClosedTaskStatus(), L"Closed");
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadInitializeSave: Error running task status query: INJECTED_FAULT"));
}

TEST_F(SaveWorkerTest, TheWorkerHasASessionOfItsOwn) {
  crm_->SetLabel(L"CTI", L"100", 1033, L"SoftPhone", L"CallLogTaskSubject", L"Anruf {0} {1}");
  Login();
  std::unique_ptr<CCTICallLog> log = MakeLog(L"call-1");
  Datagate().UpsertCallLog(log.get());
  // The worker handles requests after its start is done, so a reported save also guarantees that
  // the status and the subject have been read. Without this wait the checks below would race with
  // the worker.
  ASSERT_TRUE(PumpUntil([&] { return recording_->saved.size() == 1; }));
  // The worker has read its texts before its first request.
  EXPECT_EQ(Datagate().GetClosedTaskStatus(), L"Done");
  EXPECT_EQ(Datagate().GetCallLogSubjectFormat(), L"Anruf {0} {1}");

  const std::wstring api = std::wstring(kInstance) + L"/services/Soap/c/8.0";
  const std::vector<std::wstring> calls = CallsOn(SaveThread());
  // The slice below takes the first eleven calls, so there must be that many; going past the end
  // would be undefined.
  ASSERT_GE(calls.size(), 11u);
  // The set-up shared by all sessions gives time-outs of 11, which the worker then raises to 45
  // for its own. The address and the session id must be in place before the eleventh call, the
  // first query.
  EXPECT_EQ(std::vector<std::wstring>(calls.begin(), calls.begin() + 11),
            (std::vector<std::wstring>{L"CreateSession ", L"ShowDialogs false",
                                       L"SetSoapHeader CallOptions/client=Kestrova/",
                                       L"SetSoapHeader QueryOptions/batchSize=50", L"ConnectTimeout 11",
                                       L"ReadTimeout 11", L"ConnectTimeout 45", L"ReadTimeout 45", L"ServerUrl " + api,
                                       L"SessionId " + sid_, L"Query Select MasterLabel, IsClosed From TaskStatus"}));
  EXPECT_NE(SaveThread(), GetCurrentThreadId());
}

TEST_F(SaveWorkerTest, AWorkerWithoutASessionLogsWhatItCannotSave) {
  // The main session is made; every later one (the workers') is not.
  crm_->InjectFault({Operation::kCreateSession, L"", 1, -1});
  Login();
  // The datagate's own session works, so logs are accepted and queued. The failure shows up on the
  // worker's thread, not at the call.
  ASSERT_TRUE(Datagate().CanCreateCallLogs());
  std::unique_ptr<CCTICallLog> log = MakeLog(L"call-1");
  Datagate().UpsertCallLog(log.get());
  ui_->SetExtension(L"2042");
  StopWorkers();
  EXPECT_TRUE(Logged(L"CCTIDatagate::CreateDeskKit: Failed to create DeskKit."));
  // Without a session there is no error text to add, so the message ends in a colon, a blank and a
  // full stop. The requests are still taken from the queue one after the other, as the lines for
  // both show.
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadUpsertCallLog: COM Error creating call log: ."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadSaveUserExtension: COM error updating user extension: ."));
  EXPECT_TRUE(Logged(L"CCTIDatagateSaveThread::ThreadInitializeSave: Will use default subject text."));
  EXPECT_TRUE(crm_->Records(L"Task").empty());
  EXPECT_TRUE(recording_->saved.empty());
}

// --------------------------------------------------------------- stop

TEST_F(SaveWorkerTest, StoppingWritesWhatIsQueuedAndThenNothingRuns) {
  Login();
  std::vector<std::unique_ptr<CCTICallLog>> logs;
  for (int i = 1; i <= 3; ++i) {
    // The logs are kept in a vector until the end of the test, because the first one is used again
    // after the stop.
    logs.push_back(MakeLog(L"call-" + std::to_wstring(i)));
    Datagate().UpsertCallLog(logs.back().get());
  }
  ui_->SetExtension(L"2042");
  Datagate().SaveUserParamsToCustomSetup({{L"AGENT_ID", L"alex"}});
  StopWorkers();

  // Nothing queued before the stop is lost...
  const auto created = Written(L"Create", L"Task");
  ASSERT_EQ(created.size(), 3u);
  // The Tasks are in the order of the requests: created[0] belongs to call-1 and created[2] to
  // call-3.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(created[i].at(L"CallObject"), L"call-" + std::to_wstring(i + 1));
  EXPECT_EQ(Written(L"Update", L"User").size(), 1u);
  EXPECT_EQ(Written(L"Create", L"CustomSetup").size(), 1u);
  // ...the reports to the window that is gone are freed, not delivered...
  EXPECT_EQ(SaveRequest::Live(), 0);
  // Counted before the messages are dispatched, so that a CRM call set off by a late message would
  // show as a difference.
  const size_t calls = crm_->Journal().size();
  DispatchQueued();
  EXPECT_TRUE(recording_->saved.empty());
  // ...and nothing runs afterwards.
  EXPECT_EQ(crm_->Journal().size(), calls);

  // The controller's next datagate has no session and so no worker yet.
  Datagate().UpsertCallLog(logs.front().get());
  // A log handed over without a worker is refused with this line and not queued for later.
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpsertCallLog: Could not save log; save thread does not exist."));
  EXPECT_EQ(crm_->Journal().size(), calls);
}

}  // namespace
}  // namespace cti_test
