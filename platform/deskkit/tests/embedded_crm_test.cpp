/*
 * Exercises the embedded CRM through its public calls, from seeding and sessions to queries,
 * searches, writes, faults and files. The usual path is to add a User record, start a session for
 * it, and pass the returned session id to the calls that act for that user. Errors travel two
 * ways: a bad session or seeding mistake throws CrmError, while a refused statement or write comes
 * back in the error member of its result. Tests that need a CRM create their own, so records,
 * sessions and injected faults do not carry over between them.
 */
#include "deskkit/embedded_crm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "text/wtext.h"

namespace platform::deskkit {
namespace {

// The last three characters follow from the upper-case letters in the first fifteen, taken in
// groups of five. In Ag1Ax the first and fourth are upper case, which gives 1 + 8 = 9, the letter
// J; the other two groups have none and give A.
const wchar_t kAlexId[] = L"0055g00000Ag1AxAAJ";
const wchar_t kAlexSession[] = L"00D5g000000Demo!AQ4AQAlexAgentDemoSession";

// Flattens one field of a result into a list, in record order, so a whole column can be compared
// at once. The name is compared exactly, so it must have the description's spelling. A field
// without a value appears as "(none)", while a record that lacks the field adds nothing.
std::vector<std::wstring> Column(const ResultSet& result, const std::wstring& field) {
  std::vector<std::wstring> values;
  for (const ResultRecord& record : result.records) {
    for (const ResultField& f : record.fields) {
      if (f.description.name == field) values.push_back(f.value.value_or(L"(none)"));
    }
  }
  return values;
}

TEST(CrmIds, FifteenAndEighteenCharacters) {
  EXPECT_EQ(LongId(L"0055g00000Ag1Ax"), kAlexId);
  EXPECT_EQ(LongId(L"003000000000001"), L"003000000000001AAA");
  // Five upper-case letters set all five bits, 31, which is the last of the 32 suffix characters A
  // to Z and 0 to 5. Digits and lower-case letters set no bits, hence the two A's.
  EXPECT_EQ(LongId(L"ZZZZZ00000zzzzz").substr(15), L"5AA");  // the case of the three fives
  EXPECT_TRUE(IsRecordId(L"0055g00000Ag1Ax"));
  EXPECT_TRUE(IsRecordId(kAlexId));
  // Lengths of 14, 17 and 19 fail, and so does a quote inside an otherwise correct 15 characters.
  // An id that passes therefore cannot close a quoted literal.
  for (const wchar_t* text : {L"", L"0055g00000Ag1A", L"0055g00000Ag1AxAA", L"0055g00000Ag1A'", L"0055g00000Ag1Ax AAA"}) {
    EXPECT_FALSE(IsRecordId(text)) << text;
  }
  EXPECT_TRUE(SameId(L"0055g00000Ag1Ax", kAlexId));
  EXPECT_FALSE(SameId(L"0055g00000ag1Ax", kAlexId));  // case-sensitive
  EXPECT_FALSE(SameId(L"", L""));
}

TEST(EmbeddedCrm, TheStandardObjectsAreDescribed) {
  auto crm = EmbeddedCrm::CreateInMemory();
  // Object and field lookups ignore case, but the description returned keeps its own spelling,
  // which is what the next check compares.
  const auto contact = crm->Describe(L"CONTACT");
  ASSERT_TRUE(contact);
  EXPECT_EQ(contact->name, L"Contact");
  EXPECT_EQ(contact->plural_label, L"Contacts");
  EXPECT_EQ(contact->key_prefix, L"003");
  EXPECT_EQ(contact->fields.front().name, L"Id");
  ASSERT_TRUE(contact->FindField(L"firstname"));
  EXPECT_TRUE(contact->FindField(L"FirstName")->name_field);
  EXPECT_EQ(contact->FindField(L"Phone")->type, kFieldPhone);
  EXPECT_FALSE(contact->FindField(L"IsPersonAccount"));  // no person accounts until a test adds them
  for (const wchar_t* object : {L"User", L"Lead", L"Account", L"Task", L"TaskStatus", L"CustomSetup",
                                L"CustomSetupDefinition", L"CallCenter", L"Case"}) {
    EXPECT_TRUE(crm->Describe(object)) << object;
  }
  // An unknown object gives an empty answer here, whereas adding a record to it throws.
  EXPECT_FALSE(crm->Describe(L"Opportunity"));
  EXPECT_TRUE(crm->Records(L"Contact").empty());
}

TEST(EmbeddedCrm, SeedingRecordsAndDescriptions) {
  auto crm = EmbeddedCrm::CreateInMemory();
  // Both the field name and the boolean are deliberately not in stored form, so the checks below
  // can see them normalised.
  const std::wstring lead = crm->AddRecord(L"Lead", {{L"FirstName", L"Kay"}, {L"isconverted", L"1"}});
  EXPECT_EQ(lead.size(), 18u);
  EXPECT_EQ(lead.substr(0, 3), L"00Q");
  // Recomputes the suffix from the first 15 characters, which proves that generated ids are valid
  // long ids and not merely 18 characters long.
  EXPECT_EQ(lead.substr(15), LongId(lead.substr(0, 15)).substr(15));
  // The short form finds the record, and the record found still carries the long id.
  const auto stored = crm->FindRecord(lead.substr(0, 15));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id, lead);
  EXPECT_EQ(stored->values.at(L"FirstName"), L"Kay");
  EXPECT_EQ(stored->values.at(L"IsConverted"), L"true");  // the description's spelling, a boolean
  EXPECT_NE(crm->AddRecord(L"Lead", {}), lead);

  // Seeding mistakes throw, unlike the same mistakes in Create, which are reported in its result.
  // The three calls cover an unknown object, an unknown field and a value that is no boolean.
  EXPECT_THROW(crm->AddRecord(L"Opportunity", {}), CrmError);
  EXPECT_THROW(crm->AddRecord(L"Lead", {{L"Nickname", L"x"}}), CrmError);
  EXPECT_THROW(crm->AddRecord(L"Lead", {{L"IsConverted", L"maybe"}}), CrmError);

  // A field added later goes to the end of the description, so the Id stays at the front.
  crm->AddField(L"Contact", {L"IsPersonAccount", L"Is Person Account", kFieldBoolean, false});
  EXPECT_EQ(crm->Describe(L"Contact")->fields.back().name, L"IsPersonAccount");
  // The fourth member is the key prefix, and new records of the object start their ids with it, as
  // the check on a01 shows.
  crm->DefineObject({L"Widget", L"Widget", L"Widgets", L"a01", {{L"Id", L"Widget ID", kFieldId, false},
                                                                  {L"Code", L"Code", kFieldString, true}}});
  const std::wstring widget = crm->AddRecord(L"Widget", {{L"Code", L"W-1"}});
  EXPECT_EQ(widget.substr(0, 3), L"a01");
  EXPECT_EQ(crm->Records(L"widget").size(), 1u);
}

TEST(EmbeddedCrm, QueriesRunForTheSessionsUser) {
  auto crm = EmbeddedCrm::CreateInMemory();
  const std::wstring user = crm->AddRecord(L"User", {{L"Username", L"u@x.test"}});
  const std::wstring sid = crm->StartSession(user);
  crm->AddRecord(L"Contact", {{L"LastName", L"A"}, {L"Phone", L"555 0100 200"}});
  crm->AddRecord(L"Contact", {{L"LastName", L"B"}});

  EXPECT_EQ(crm->UserIdOf(sid), user);
  EXPECT_EQ(Column(crm->Query(sid, L"Select LastName From Contact"), L"LastName"), (std::vector<std::wstring>{L"A", L"B"}));
  // The term and the stored phone are written differently; they match because their digits are the
  // same, 5550100200. The second contact has no phone and stays out.
  EXPECT_EQ(Column(crm->Search(sid, L"FIND {5550100200} IN PHONE FIELDS RETURNING Contact(LastName)"), L"LastName"),
            (std::vector<std::wstring>{L"A"}));

  // The statement's errors are the answer's, the session's are the call's.
  const ResultSet bad = crm->Query(sid, L"Select Nickname From Contact");
  EXPECT_EQ(bad.error, kDeskKitInvalidField);
  EXPECT_TRUE(bad.records.empty());
  try {
    crm->Query(L"no such session", L"Select Id From Contact");
    // Reached only if the query returns normally. Without it a missing exception would skip the
    // catch block and the test would pass unnoticed.
    ADD_FAILURE();
  } catch (const CrmError& e) {
    EXPECT_EQ(e.Number(), kDeskKitInvalidSession);
  }
  crm->EndSession(sid);
  EXPECT_THROW(crm->UserIdOf(sid), CrmError);
  EXPECT_THROW(crm->UserIdOf(L""), CrmError);
}

TEST(EmbeddedCrm, AccessLimitsWhatAUserSeesAndCreates) {
  auto crm = EmbeddedCrm::CreateInMemory();
  const std::wstring user = crm->AddRecord(L"User", {});
  const std::wstring sid = crm->StartSession(user);
  // The first flag is whether the user sees the object, the second whether he may create records
  // of it. Lead is hidden altogether, while Task stays visible but cannot be created.
  crm->SetAccess(user, L"Lead", false, false);
  // The short form of the user's id has to reach the same user as the long form in the session.
  crm->SetAccess(user.substr(0, 15), L"Task", true, false);

  // A hidden object gives the same error number as one that does not exist, so the answer does not
  // reveal it.
  EXPECT_EQ(crm->Query(sid, L"Select Id From Lead").error, kDeskKitInvalidType);
  EXPECT_EQ(crm->Search(sid, L"FIND {5550100} IN PHONE FIELDS RETURNING Lead").error, kDeskKitInvalidType);
  EXPECT_THROW(crm->NewRecord(sid, L"Lead"), CrmError);
  // For a visible object NewRecord succeeds and reports the missing right in can_create; for the
  // hidden Lead above it throws.
  EXPECT_FALSE(crm->NewRecord(sid, L"Task").can_create);
  // No access was set for Contact, so this covers the default, which permits creation.
  EXPECT_TRUE(crm->NewRecord(sid, L"Contact").can_create);
  EXPECT_EQ(crm->Create(sid, L"Task", {{L"Subject", L"x"}}).error, kDeskKitInsufficientAccess);
}

TEST(EmbeddedCrm, CreateAndUpdate) {
  auto crm = EmbeddedCrm::CreateInMemory();
  const std::wstring user = crm->AddRecord(L"User", {});
  const std::wstring sid = crm->StartSession(user);

  const WriteResult created = crm->Create(sid, L"Task", {{L"Subject", L"Call 1"}, {L"CallDurationInSeconds", L"42"},
                                                         {L"ActivityDate", L"03/05/2024"}, {L"WhoId", L""}});
  ASSERT_EQ(created.error, kDeskKitOk) << created.error_text;
  EXPECT_EQ(created.id.substr(0, 3), L"00T");
  auto task = crm->FindRecord(created.id);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->values.at(L"CallDurationInSeconds"), L"42");
  EXPECT_FALSE(task->values.contains(L"WhoId"));

  // Update takes the record to change from the Id among the values, here in short form, and
  // answers with the long id. Fields not named keep their values.
  const WriteResult updated = crm->Update(sid, L"Task", {{L"Id", created.id.substr(0, 15)}, {L"Subject", L"Call 2"}});
  ASSERT_EQ(updated.error, kDeskKitOk) << updated.error_text;
  EXPECT_EQ(updated.id, created.id);
  task = crm->FindRecord(created.id);
  EXPECT_EQ(task->values.at(L"Subject"), L"Call 2");
  EXPECT_EQ(task->values.at(L"CallDurationInSeconds"), L"42");  // untouched

  struct Case {
    bool create;
    FieldValues values;
    LONG error;
  };
  // Each row has one fault. On create an Id is refused as a field that cannot be given. On update
  // the Id must be present, well formed and belong to a Task: 00T5g0000000000 has the right form
  // but no record, and the user's id has a record of another object.
  const Case cases[] = {
      {true, {{L"Id", created.id}}, kDeskKitInvalidField},
      {true, {{L"Nickname", L"x"}}, kDeskKitInvalidField},
      {true, {{L"CallDurationInSeconds", L"forty"}}, kDeskKitInvalidFieldValue},
      {true, {{L"ActivityDate", L"tomorrow"}}, kDeskKitInvalidFieldValue},
      {true, {{L"WhoId", L"003' or 1=1"}}, kDeskKitInvalidId},
      {false, {{L"Subject", L"no id"}}, kDeskKitInvalidId},
      {false, {{L"Id", L"00T5g0000000000"}}, kDeskKitEntityNotFound},
      {false, {{L"Id", user}}, kDeskKitEntityNotFound},  // a User is no Task
      {false, {{L"Id", L"not an id"}}, kDeskKitInvalidId},
  };
  for (const Case& c : cases) {
    const WriteResult result = c.create ? crm->Create(sid, L"Task", c.values) : crm->Update(sid, L"Task", c.values);
    EXPECT_EQ(result.error, c.error) << result.error_text;
    EXPECT_TRUE(result.id.empty());
  }
  // The one record is the task created at the top, so the five refused creates above stored
  // nothing.
  EXPECT_EQ(crm->Records(L"Task").size(), 1u);  // refused writes leave nothing behind
  EXPECT_THROW(crm->Create(L"bad session", L"Task", {}), CrmError);
}

TEST(EmbeddedCrm, JournalAndFaults) {
  auto crm = EmbeddedCrm::CreateInMemory();
  const std::wstring sid = crm->StartSession(crm->AddRecord(L"User", {}));
  // The two numbers are the matching calls to let through and the calls to fail after that. With 1
  // and 1 the first Contact query succeeds, the second fails and the third succeeds again. The
  // false makes the fault throw.
  crm->InjectFault({Operation::kQuery, L"Contact", 1, 1, false, kDeskKitInjectedFault, L"INJECTED_FAULT: down"});
  // With -1 the fault does not run out and lasts until ClearFaults; with true it is returned in
  // the answer's error instead of being thrown.
  crm->InjectFault({Operation::kSearch, L"", 0, -1, true, kDeskKitMalformedSearch, L"MALFORMED_SEARCH: switched"});

  EXPECT_EQ(crm->Query(sid, L"Select Id From Contact").error, kDeskKitOk);  // skipped once
  EXPECT_THROW(crm->Query(sid, L"Select Id From Contact"), CrmError);      // then fails once
  EXPECT_EQ(crm->Query(sid, L"Select Id From Contact").error, kDeskKitOk);
  EXPECT_EQ(crm->Query(sid, L"Select Id From Lead").error, kDeskKitOk);    // does not match
  for (int i = 0; i < 3; ++i) {
    const ResultSet answer = crm->Search(sid, L"FIND {1234567} IN PHONE FIELDS RETURNING Contact");
    EXPECT_EQ(answer.error, kDeskKitMalformedSearch);
    EXPECT_EQ(answer.error_text, L"MALFORMED_SEARCH: switched");
  }
  crm->ClearFaults();
  EXPECT_EQ(crm->Search(sid, L"FIND {1234567} IN PHONE FIELDS RETURNING Contact").error, kDeskKitOk);

  const std::vector<std::wstring> statements = crm->Statements();
  // Four queries, three faulted searches and the search after ClearFaults make eight. The query
  // that threw is counted too, which is why the Lead query has index 3.
  ASSERT_EQ(statements.size(), 8u);
  EXPECT_EQ(statements[3], L"Select Id From Lead");
  EXPECT_EQ(crm->Journal().front().operation, L"Query");
  crm->ClearJournal();
  EXPECT_TRUE(crm->Journal().empty());

  // Each entry names the thread that made the call.
  DWORD other = 0;
  // Joining at once fixes the order of the two journal entries and makes the write to other
  // visible before it is read below.
  std::thread([&] {
    other = GetCurrentThreadId();
    crm->Query(sid, L"Select Id From Lead");
  }).join();
  crm->Query(sid, L"Select Id From Contact");
  const std::vector<JournalEntry> journal = crm->Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].thread_id, other);
  EXPECT_EQ(journal[1].thread_id, GetCurrentThreadId());
  // If both ids were equal, the two checks above would prove nothing about which thread was
  // recorded.
  EXPECT_NE(other, GetCurrentThreadId());
}

TEST(EmbeddedCrm, TheDemoData) {
  auto crm = EmbeddedCrm::CreateInMemory();
  crm->LoadDemoData();
  // The demo data brings its own session, so no StartSession is needed before this id is used.
  EXPECT_EQ(crm->UserIdOf(kAlexSession), kAlexId);
  EXPECT_EQ(crm->UserOf(kAlexSession).values.at(L"Username"), L"alex.agent@demo.cirrela.test");

  // What the host reads: the call centre and its definition.
  const ResultSet user = crm->Query(kAlexSession,
                                    L"Select CallCenterId, UserPermissionsCallCenterAutoLogin From User Where Id='" +
                                        std::wstring(kAlexId) + L"'");
  // Must stop the test on failure, because the next lines index the first record and dereference
  // its values.
  ASSERT_EQ(user.records.size(), 1u);
  EXPECT_EQ(user.records[0].fields[1].value, L"true");
  // Result fields follow the order of the Select list, so index 0 is CallCenterId and index 1 the
  // auto-login flag.
  const std::wstring call_center = *user.records[0].fields[0].value;
  const ResultSet definition =
      crm->Query(kAlexSession, L"Select KeyPath,Value From CustomSetup Where ParentId='" + call_center + L"'");
  std::map<std::wstring, std::wstring> keys;
  // Both values are dereferenced, so a demo row without a key path or value would break this step.
  // The map makes the checks below independent of row order.
  for (const ResultRecord& record : definition.records) keys[*record.fields[0].value] = *record.fields[1].value;
  EXPECT_EQ(keys.at(L"/KestrovaCC/reqGeneralInfo/reqProgId"), L"KestrovaLS.CTIBase");
  EXPECT_EQ(keys.at(L"/KestrovaCC/reqDialingOptions/reqOutsidePrefix"), L"9");
  EXPECT_EQ(keys.at(L"/KestrovaCC/reqDialingOptions/reqOCSPort"), L"7100");

  // What the softphone reads: stored login parameters, task states, records by phone.
  const ResultSet params = crm->Query(kAlexSession, L"Select KeyPath,Value From CustomSetup Where ParentId='" +
                                                        std::wstring(kAlexId) + L"' and KeyPath Like 'CTI/%'");
  EXPECT_EQ(Column(params, L"KeyPath"), (std::vector<std::wstring>{L"CTI/AGENT_ID", L"CTI/EXTENSION", L"CTI/PASSWORD"}));
  EXPECT_EQ(Column(crm->Query(kAlexSession, L"Select MasterLabel, IsClosed From TaskStatus Where IsClosed=true"),
                   L"MasterLabel"),
            (std::vector<std::wstring>{L"Completed"}));
  const ResultSet found = crm->Search(
      kAlexSession, LR"(FIND {\(415\) 555\-0100} IN PHONE FIELDS RETURNING ACCOUNT(Name,Id),CONTACT(FirstName,LastName,Id))");
  EXPECT_EQ(found.error, kDeskKitOk) << found.error_text;
  // Only the account part of the search selects Name, so the contact found by the same number adds
  // nothing to this column.
  EXPECT_EQ(Column(found, L"Name"), (std::vector<std::wstring>{L"Northwind Traders"}));
  EXPECT_EQ(Column(found, L"FirstName"), (std::vector<std::wstring>{L"Grace"}));
  EXPECT_EQ(Column(crm->Query(kAlexSession, L"Select c.ClientName From CustomSetupDefinition c Where "
                                           L"KeyPath='CTI/AGENT_ID'"),
                   L"ClientName"),
            (std::vector<std::wstring>{L"Kestrova/"}));
  EXPECT_EQ(crm->Labels(kAlexSession, L"CTI", L"100", 1033, true).at({L"SoftPhone", L"CallLogTaskSubject"}),
            L"Call {0} {1}");
  EXPECT_FALSE(crm->Stylesheet().empty());
}

TEST(EmbeddedCrm, LabelsComeFromTheServerBeforeTheLocalCopy) {
  auto crm = EmbeddedCrm::CreateInMemory();
  const std::wstring sid = crm->StartSession(crm->AddRecord(L"User", {}));
  crm->SetLabel(L"CTI", L"100", 1033, L"SoftPhone", L"CallLogTaskSubject", L"{1} call with {0}");
  // Setting a label puts it on the server side only. Without permission to ask the server, and
  // with no local copy yet, the call has to fail.
  EXPECT_THROW(crm->Labels(sid, L"CTI", L"100", 1033, false), CrmError);
  EXPECT_THROW(crm->Labels(sid, L"CTI", L"100", 1031, true), CrmError);
  // This successful fetch also fills the local copy. The next call, identical to the one that
  // failed at first, now succeeds, so the order of these lines matters.
  EXPECT_EQ(crm->Labels(sid, L"CTI", L"100", 1033, true).size(), 1u);
  EXPECT_EQ(crm->Labels(sid, L"CTI", L"100", 1033, false).begin()->second, L"{1} call with {0}");
}

TEST(EmbeddedCrm, AFileIsFilledOnceAndKeepsItsData) {
  const std::string path = WideToUtf8(Utf8ToWide(getenv("XDG_DATA_HOME"))) + "/crm-file-test/deskkit.db";
  // Declared outside the block because the id must outlive the first CRM.
  std::wstring added;
  {
    // The block ends the first instance before the file is opened again, so what the second one
    // finds must have come from the file.
    auto crm = EmbeddedCrm::OpenFile(path);
    EXPECT_EQ(crm->UserIdOf(kAlexSession), kAlexId);
    added = crm->AddRecord(L"Contact", {{L"LastName", L"Kept"}});
  }
  auto again = EmbeddedCrm::OpenFile(path);
  ASSERT_TRUE(again->FindRecord(added));
  // The demo data has two users; a second seeding on reopening would change that number.
  EXPECT_EQ(again->Records(L"User").size(), 2u);  // not seeded twice
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(EmbeddedCrm, TheDefaultFileFollowsTheSetting) {
  ASSERT_EQ(setenv("CTI_DESKKIT_DB", "/tmp/somewhere/crm.db", 1), 0);
  EXPECT_EQ(EmbeddedCrm::DefaultPath(), "/tmp/somewhere/crm.db");
  // Clearing the variable switches to the fallback under the data directory. As the path changes
  // between the two calls, DefaultPath must read the environment on each call and not keep an
  // earlier answer.
  ASSERT_EQ(unsetenv("CTI_DESKKIT_DB"), 0);
  EXPECT_EQ(EmbeddedCrm::DefaultPath(), std::string(getenv("XDG_DATA_HOME")) + "/cti-connector/deskkit.db");
}

}  // namespace
}  // namespace platform::deskkit
