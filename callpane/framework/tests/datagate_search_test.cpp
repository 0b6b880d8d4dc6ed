// The CRM search of a call: the statements issued and the related objects made
// from the records found.
#include <gtest/gtest.h>

#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/record_ids.h"
#include "callpane/framework/tests/datagate_fixture.h"
#include "deskkit/deskkit.h"

namespace cti_test {
namespace {

using platform::com::BStr;
using platform::com::ComPtr;
using platform::deskkit::Operation;

// The part of a number search that follows the braces, for the inbound layout of the fixture.
// Objects come in alphabetical order, not in the order the layout added them. The contact's layout
// is Name, Phone, Title, DoNotCall; its Name is replaced by FirstName and LastName, placed after
// the other fields and before Id.
const std::wstring kInboundReturning =
    L" IN PHONE FIELDS RETURNING ACCOUNT(Phone,Name,Id),CASE(CaseNumber,Subject,Id),"
    L"CONTACT(Phone,Title,DoNotCall,FirstName,LastName,Id),LEAD(Company,FirstName,LastName,Id)";

// Gives each test a logged-in controller, the standard layout and four records chosen so that a
// number decides the outcome: 555-0100 belongs to an account and a contact, 555-0101 to one
// contact, and the case has no phone. The searches of a test share one call log, so what one
// search leaves there is still present for the next.
class DatagateSearchTest : public DatagateTest {
 protected:
  void SetUp() override {
    DatagateTest::SetUp();
    // Layout and records are put in place before the login, because the login is what reads the
    // layout.
    AddStandardLayout();
    northwind_ = crm_->AddRecord(L"Account", {{L"Name", L"Northwind"}, {L"Phone", L"(415) 555-0100"}});
    grace_ = crm_->AddRecord(L"Contact", {{L"FirstName", L"Grace"}, {L"LastName", L"Hopper"},
                                          {L"Phone", L"(415) 555-0100"}, {L"DoNotCall", L"true"}});
    ada_ = crm_->AddRecord(L"Contact", {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}, {L"Title", L"CTO"},
                                        {L"Phone", L"(415) 555-0101"}});
    case_ = crm_->AddRecord(L"Case", {{L"CaseNumber", L"00001001"}, {L"Subject", L"Late order"},
                                      {L"IsEscalated", L"true"}});
    Login();
    // The login makes calls of its own; clearing the journal here lets a test compare the whole
    // list of statements with what its search issued.
    crm_->ClearJournal();
    log_ = std::make_unique<CCTICallLog>(ui_.get(), L"Call", 1, false);
  }

  // Runs one search into a fresh result list, so nothing carries over between calls except what
  // the call log keeps. An empty number leaves only the attached data to search by.
  CTIRelatedObjectSetList Search(const std::wstring& number, const CTIStringMap& attached, bool with_log = true,
                                 bool by_number = true, int call_type = kLayoutInbound) {
    CTIRelatedObjectSetList results;
    Datagate().Search(call_type, number, attached, with_log ? log_.get() : nullptr, results, by_number);
    return results;
  }
  static std::vector<std::wstring> Types(const CTIRelatedObjectSetList& results) {
    std::vector<std::wstring> types;
    for (const auto& set : results) types.push_back(set->GetObjectType());
    return types;
  }
  // Flattens the sets into one list in their order. The borders between sets are lost, so tests
  // that care about the object type look at Types as well.
  static std::vector<std::wstring> Labels(const CTIRelatedObjectSetList& results) {
    std::vector<std::wstring> labels;
    for (const auto& set : results) {
      for (const auto& object : set->GetRelatedObjects()) labels.push_back(object->GetLabel());
    }
    return labels;
  }
  std::vector<std::wstring> Statements() { return OwnStatements(); }

  std::wstring northwind_, grace_, ada_, case_;
  std::unique_ptr<CCTICallLog> log_;
};

TEST_F(DatagateSearchTest, ANumberSearch) {
  // The number is passed as a person would write it. Its parentheses and hyphen are reserved in a
  // search term and must arrive at the CRM with backslashes.
  const CTIRelatedObjectSetList results = Search(L"(415) 555-0100", {});
  EXPECT_EQ(Statements(), (std::vector<std::wstring>{L"FIND {\\(415\\) 555\\-0100}" + kInboundReturning}));
  EXPECT_TRUE(Logged(L"Generated query FIND {\\(415\\) 555\\-0100}" + kInboundReturning + L"."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::PopulateQueryResults: ANI query found 2 results."));
  // One set per object type, in the order found; with two records only ids and names.
  EXPECT_EQ(Types(results), (std::vector<std::wstring>{L"ACCOUNT", L"CONTACT"}));
  EXPECT_EQ(Labels(results), (std::vector<std::wstring>{L"Northwind", L"Grace Hopper"}));
  EXPECT_EQ(results[1]->GetSingularLabel(), L"Contact");
  EXPECT_EQ(results[1]->GetPluralLabel(), L"Contacts");
  EXPECT_EQ(results[1]->GetFirstRelatedObject()->GetId(), grace_);
  // Phone is in the account's layout and was queried, yet no field is rendered: the count that
  // matters is that of the whole search, two records, not the one record in this set.
  EXPECT_EQ(Render(*results[0]),
            L"<CTIRelatedObjectSet ID=\"ACCOUNT\" LABEL=\"Account\"><CTIRelatedObject ID=\"" + northwind_ +
                L"\" LABEL=\"Northwind\"/></CTIRelatedObjectSet>");
}

TEST_F(DatagateSearchTest, ASingleRecordShowsItsLayoutFields) {
  // The digits alone find a contact stored as (415) 555-0101, so the punctuation of the stored
  // number does not matter to the search.
  const CTIRelatedObjectSetList results = Search(L"4155550101", {});
  ASSERT_EQ(Types(results), (std::vector<std::wstring>{L"CONTACT"}));
  // Name is in the layout but not among the fields that the query returns
  // (the contact's name fields stand for it): it is skipped, the rest follow.
  EXPECT_EQ(Render(*results[0]),
            L"<CTIRelatedObjectSet ID=\"CONTACT\" LABEL=\"Contact\"><CTIRelatedObject ID=\"" + ada_ +
                L"\" LABEL=\"Ada Lovelace\">"
                L"<CTIField CHECKBOX=\"false\" ID=\"Phone\" LABEL=\"Business Phone\" VALUE=\"(415) 555-0101\"/>"
                L"<CTIField CHECKBOX=\"false\" ID=\"Title\" LABEL=\"Title\" VALUE=\"CTO\"/>"
                L"<CTIField CHECKBOX=\"true\" ID=\"DoNotCall\" LABEL=\"Do Not Call\" VALUE=\"false\"/>"
                L"</CTIRelatedObject></CTIRelatedObjectSet>");

  // A name field of the layout is shown as the record's name.
  const CTIRelatedObjectSetList account = Search(L"", {{L"Account.Name", L"Northwind"}});
  // Fields are rendered in layout order, Name before Phone, although the query returns Phone
  // first. The name field carries only its id and value, without the label and checkbox attributes
  // that the other fields have.
  EXPECT_EQ(Render(*account[0]), L"<CTIRelatedObjectSet ID=\"ACCOUNT\" LABEL=\"Account\"><CTIRelatedObject ID=\"" +
                                     northwind_ + L"\" LABEL=\"Northwind\"><CTIField ID=\"Name\" VALUE=\"Northwind\"/>"
                                     L"<CTIField CHECKBOX=\"false\" ID=\"Phone\" LABEL=\"Account Phone\" "
                                     L"VALUE=\"(415) 555-0100\"/></CTIRelatedObject></CTIRelatedObjectSet>");
}

// Keys of the form Object.Field become one query per object, with the fields of that object joined
// by and. The number search runs only when these queries find nothing.
TEST_F(DatagateSearchTest, SearchesOfAttachedData) {
  struct Case {
    const char* name;
    CTIStringMap attached;
    std::wstring number;
    std::vector<std::wstring> statements;
    std::vector<std::wstring> labels;
  };
  const std::wstring select_case = L"Select CaseNumber,Subject,Id From CASE Where ";
  const std::wstring select_contact = L"Select Phone,Title,DoNotCall,FirstName,LastName,Id From CONTACT Where ";
  // In the second case IsEscalated is given first but CaseNumber comes first in the statement,
  // because conditions follow key order. Email is not in the layout and may still be searched by:
  // the layout decides which objects are searched and which fields are returned, not which fields
  // may stand in a condition. In the fourth case every key drops out, so no statement is sent at
  // all.
  const Case cases[] = {
      {"IVR data finds a record: no number search",
       {{L"Case.CaseNumber", L"00001001"}},
       L"4155550100",
       {select_case + L"CaseNumber='00001001'"},
       {L"00001001"}},
      {"several fields of one object, a bare boolean",
       {{L"Case.IsEscalated", L"true"}, {L"Case.CaseNumber", L"00001001"}, {L"Contact.Email", L"x@y.test"}},
       L"",
       {select_case + L"CaseNumber='00001001' and IsEscalated=true", select_contact + L"Email='x@y.test'"},
       {L"00001001"}},
      {"IVR data that finds nothing leaves the number search",
       {{L"Case.CaseNumber", L"99"}},
       L"4155550101",
       {select_case + L"CaseNumber='99'", L"FIND {4155550101}" + kInboundReturning},
       {L"Ada Lovelace"}},
      {"keys without an object, objects outside the layout, unknown fields, a value that is no boolean",
       {{L"ANI", L"4155550101"}, {L"Opportunity.Name", L"x"}, {L"Lead.Nickname", L"x"}, {L"Case.IsEscalated", L"yes"}},
       L"",
       {},
       {}},
      {"a value that tries to widen the query only searches for itself",
       {{L"Contact.LastName", L"x' or LastName Like '%"}},
       L"",
       {select_contact + L"LastName='x\\' or LastName Like \\'%'"},
       {}},
      {"quotes and backslashes in a value",
       {{L"Contact.Title", L"C\\T'O"}},
       L"",
       {select_contact + L"Title='C\\\\T\\'O'"},
       {}},
  };
  for (const Case& c : cases) {
    // Without this the statements of earlier cases would be counted with those of the current one.
    crm_->ClearJournal();
    const CTIRelatedObjectSetList results = Search(c.number, c.attached);
    EXPECT_EQ(Statements(), c.statements) << c.name;
    EXPECT_EQ(Labels(results), c.labels) << c.name;
  }
  // A field the user does not have is left out with a log line, and the search goes on without it.
  EXPECT_TRUE(Logged(L"CCTIDatagate::GenerateRQLQueries: The field Nickname of object LEAD is not valid for this "
                     L"user; could not create query with that field in the where clause."));
}

// LOG_WHO and LOG_WHAT hold an object type and an id with a colon between them. Both other ways of
// searching would have found something here: the case number finds the case, and 555-0100 finds an
// account and a contact. Their absence from the statements shows that they were passed over.
TEST_F(DatagateSearchTest, TheCallLogsRecordsComeFromTheirLogQueries) {
  // The case id is cut to its first 15 characters to show that this short form is accepted and
  // reaches the query just as it was attached.
  const CTIRelatedObjectSetList results = Search(L"4155550100", {{L"LOG_WHO", L"Contact:" + ada_},
                                                                  {L"LOG_WHAT", L"Case:" + case_.substr(0, 15)},
                                                                  {L"COMMENTS", L"Called back"},
                                                                  {L"Case.CaseNumber", L"00001001"}});
  // Log queries only (in key order), no IVR query, no number search.
  EXPECT_EQ(Statements(),
            (std::vector<std::wstring>{
                L"Select CaseNumber,Subject,Id From CASE Where Id='" + case_.substr(0, 15) + L"'",
                L"Select Phone,Title,DoNotCall,FirstName,LastName,Id From CONTACT Where Id='" + ada_ + L"'"}));
  EXPECT_TRUE(Logged(L"CCTIDatagate::RunLogQuery: Generated query: Select CaseNumber,Subject,Id From CASE Where Id='" +
                     case_.substr(0, 15) + L"'."));
  // The case comes first because LOG_WHAT sorts before LOG_WHO, whatever the order in which they
  // were attached.
  EXPECT_EQ(Types(results), (std::vector<std::wstring>{L"CASE", L"CONTACT"}));
  // The log keeps ids in the form that RecordIdKey gives, so the expected ids pass through it too.
  // That the case was attached with a short id makes no difference to the result.
  EXPECT_EQ(log_->GetWhoId(), RecordIdKey(ada_));
  EXPECT_EQ(log_->GetWhatId(), RecordIdKey(case_));
  EXPECT_EQ(log_->GetComments(), L"Called back");
  log_->SetVisible(true);
  const std::wstring xml = Render(*log_);
  // The contact that was attached as LOG_WHO is not just listed in the log but selected.
  EXPECT_NE(xml.find(L"ENTITY_NAME=\"CONTACT\" ID=\"" + RecordIdKey(ada_) + L"\" OBJECT_LABEL=\"Contact\" "
                     L"OBJECT_NAME=\"Ada Lovelace\" SELECTED=\"true\""),
            std::wstring::npos)
      << xml;
}

// Calls the log query directly, which separates its two effects: a record found is offered to the
// call log in any case, but it joins the search results only if its object is in the layout of the
// call type.
TEST_F(DatagateSearchTest, LogQueries) {
  // No layout has this object, so its record can reach the log and not the results.
  const std::wstring center = crm_->AddRecord(L"CallCenter", {{L"Name", L"Main"}});
  struct Case {
    int call_type;
    const wchar_t* object;
    std::wstring id;
    std::vector<std::wstring> statements;
    std::vector<std::wstring> result_labels;
  };
  // Object names are given in mixed case and come out in upper case in the statements. Account is
  // in the inbound layout but not in the outbound one, which makes the second case a query for the
  // name alone.
  const Case cases[] = {
      // In the layout: its field list, and the record among the results.
      {kLayoutInbound, L"contact", ada_,
       {L"Select Phone,Title,DoNotCall,FirstName,LastName,Id From CONTACT Where Id='" + ada_ + L"'"},
       {L"Ada Lovelace"}},
      // Outside the layout: the name fields only, and no result.
      {kLayoutOutbound, L"Account", northwind_, {L"Select Name From ACCOUNT Where Id='" + northwind_ + L"'"}, {}},
      {kLayoutInbound, L"CallCenter", center, {L"Select Name From CALLCENTER Where Id='" + center + L"'"}, {}},
      // An id that tries to widen the query is only a literal, which the CRM refuses as an id.
      {kLayoutInbound, L"Contact", L"003' or Id!='",
       {L"Select Phone,Title,DoNotCall,FirstName,LastName,Id From CONTACT Where Id='003\\' or Id!=\\''"},
       {}},
      // An object the user may not use: no query at all.
      {kLayoutInbound, L"Opportunity", L"0065g0000000001", {}, {}},
  };
  for (const Case& c : cases) {
    crm_->ClearJournal();
    CTIRelatedObjectSetList results;
    Datagate().RunLogQuery(c.call_type, c.object, c.id, log_.get(), results);
    EXPECT_EQ(Statements(), c.statements) << c.object;
    EXPECT_EQ(Labels(results), c.result_labels) << c.object;
  }
  EXPECT_TRUE(Logged(L"CCTIDatagate::GenerateLogQuery: The object OPPORTUNITY is not valid for this user; could not "
                     L"create query with that object."));
  // This line comes from the id holding a quote: it stayed inside its literal, and the CRM turned
  // it down as an id instead of returning other contacts.
  EXPECT_TRUE(Logged(L"CCTIDatagate::PopulateQueryResults: Error in ANI query: INVALID_QUERY_FILTER: invalid ID field"));
  // Every record found is offered to the call log, as the CRM names it.
  log_->SetVisible(true);
  // The log was shared by all the cases above, so one rendering shows what each of them offered.
  // Contacts are listed as who, accounts and call centers as what.
  const std::wstring xml = Render(*log_);
  EXPECT_NE(xml.find(L"<CTIWhat ENTITY_NAME=\"CALLCENTER\" ID=\"" + RecordIdKey(center) +
                     L"\" OBJECT_LABEL=\"Call Center\" OBJECT_NAME=\"Main\""),
            std::wstring::npos)
      << xml;
  EXPECT_NE(xml.find(L"<CTIWhat ENTITY_NAME=\"ACCOUNT\" ID=\"" + RecordIdKey(northwind_)), std::wstring::npos);
  EXPECT_NE(xml.find(L"<CTIWho ENTITY_NAME=\"CONTACT\" ID=\"" + RecordIdKey(ada_)), std::wstring::npos);
}

TEST_F(DatagateSearchTest, LogReferencesWithoutAnObjectType) {
  // The first value is an id without a type, the second a type without an id. Both are reported
  // with the same message and neither leads to a query.
  const CTIRelatedObjectSetList results = Search(L"4155550101", {{L"LOG_WHO", L"" + ada_}, {L"LOG_WHAT", L"Case:"}});
  EXPECT_TRUE(Logged(L"CCTIDatagate::Search: Error: no object type found in LOG_WHO value " + ada_ + L"."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::Search: Error: no object type found in LOG_WHAT value Case:."));
  // The other searches go on.
  EXPECT_EQ(Statements(), (std::vector<std::wstring>{L"FIND {4155550101}" + kInboundReturning}));
  EXPECT_EQ(Labels(results), (std::vector<std::wstring>{L"Ada Lovelace"}));
  // The contact found by number is among the results but does not become the log's who.
  EXPECT_EQ(log_->GetWhoId(), L"");
}

TEST_F(DatagateSearchTest, EveryReservedCharacterOfANumberIsEscaped) {
  const std::wstring reserved = platform::deskkit::kSearchReservedCharacters;
  std::wstring escaped;
  // The expected text is built here by hand, one backslash before each character, so that the
  // check does not lean on the escaping function it tests.
  for (wchar_t c : reserved) escaped += std::wstring(L"\\") + c;
  const CTIRelatedObjectSetList results = Search(L"1 " + reserved + L" 415-555-0101", {});
  // The hyphens inside the number itself are escaped as well, not only those in the run of
  // reserved characters.
  EXPECT_EQ(Statements(), (std::vector<std::wstring>{L"FIND {1 " + escaped + L" 415\\-555\\-0101}" + kInboundReturning}));
  EXPECT_EQ(Labels(results), (std::vector<std::wstring>{L"Ada Lovelace"}));  // the CRM read it as the number
  // A reserved character left bare, such as a closing brace, could end the term early and make the
  // CRM refuse the statement; such a refusal would show up as this text.
  EXPECT_FALSE(Logged(L"Error in ANI query"));
}

TEST_F(DatagateSearchTest, PersonAccountsAreHiddenFromNumberSearchesOnly) {
  // The field is added after the fixture has logged in, so the data access does not know it yet.
  // It has to be reset and given the session again, and the assertion after that stops the test if
  // the field went unnoticed.
  crm_->AddField(L"Contact", {L"IsPersonAccount", L"Is Person Account", kFieldBoolean, false});
  const std::wstring person = crm_->AddRecord(
      L"Contact", {{L"LastName", L"Person"}, {L"Phone", L"(415) 555-0100"}, {L"IsPersonAccount", L"true"}});
  Datagate().Reset();
  Datagate().UpdateSid(kInstance, sid_);
  ASSERT_TRUE(CCTIDatagate::HasPersonAccounts());
  crm_->ClearJournal();

  // Three records have this number and two are shown. The statement itself does not filter: it
  // asks for IsPersonAccount as one more contact field, and the person's record is dropped when
  // the results are made.
  EXPECT_EQ(Labels(Search(L"4155550100", {})), (std::vector<std::wstring>{L"Northwind", L"Grace Hopper"}));
  EXPECT_NE(Statements().back().find(L"CONTACT(Phone,Title,DoNotCall,FirstName,LastName,Id,IsPersonAccount)"),
            std::wstring::npos);
  // The same record is found when the attached data names it, since hiding applies to number
  // searches alone.
  EXPECT_EQ(Labels(Search(L"", {{L"Contact.LastName", L"Person"}})), (std::vector<std::wstring>{L"Person"}));

  // Without the field in the records the contact is shown, and said so.
  DeskKitSession session = Datagate().CreateSession(kInstance, sid_);
  ComPtr<ICirlaQueryResult> result;
  // IsPersonAccount is left out of this query on purpose. The last argument of
  // PopulateQueryResults below asks for hiding, but there is no field to judge by, so the record
  // is kept and counted.
  ASSERT_EQ(session->Query(BStr(L"Select LastName,Id From Contact Where LastName='Person'").Get(), 0, &result), S_OK);
  CTIRelatedObjectSetList results;
  EXPECT_EQ(CCTIDatagate::PopulateQueryResults(session.Get(), result.Get(), Datagate().GetLayout(kLayoutInbound),
                                               results, true),
            1);
  EXPECT_EQ(Labels(results), (std::vector<std::wstring>{L"Person"}));
  EXPECT_TRUE(Logged(L"CCTIDatagate::PopulateQueryResults: No IsPersonAccount field found.  Contact will be shown."));
  EXPECT_EQ(results[0]->GetFirstRelatedObject()->GetId(), person);
}

TEST_F(DatagateSearchTest, FailuresOfTheSearchesAreLoggedAndTheRestGoesOn) {
  // The text ties the fault to the case query; the contact query of the same search does not
  // contain it and must still run and deliver its record.
  crm_->InjectFault({Operation::kQuery, L"From CASE", 0, 1});
  const CTIRelatedObjectSetList results =
      Search(L"", {{L"Case.CaseNumber", L"00001001"}, {L"Contact.LastName", L"Lovelace"}});
  EXPECT_TRUE(Logged(L"CCTIDatagate::Search: Error running IVR query: INJECTED_FAULT: failure switched on by a test."));
  EXPECT_EQ(Labels(results), (std::vector<std::wstring>{L"Ada Lovelace"}));

  // The number search's failure is logged as its text, never as a format.
  crm_->InjectFault({Operation::kSearch, L"", 0, 1, false, 5100, L"SERVER_BUSY: 100% %s %d busy"});
  // The error message holds percent signs and format letters. They must appear in the log
  // unchanged, and the line break right after busy shows that the message ends where it should.
  EXPECT_TRUE(Search(L"4155550101", {}).empty());
  EXPECT_TRUE(Logged(L": SERVER_BUSY: 100% %s %d busy\n"));

  // A layout without objects makes a search the CRM refuses.
  Datagate().ClearLayout(Datagate().GetLayout(kLayoutInternal));
  crm_->ClearJournal();
  // Only the internal layout was emptied, so the search has to use that call type. The statement
  // is still sent and stands in the journal; the failure comes back from the CRM and leaves the
  // results empty.
  EXPECT_TRUE(Search(L"2001", {}, true, true, kLayoutInternal).empty());
  EXPECT_EQ(Statements(), (std::vector<std::wstring>{L"FIND {2001} IN PHONE FIELDS RETURNING "}));
  EXPECT_TRUE(Logged(L"CCTIDatagate::PopulateQueryResults: Error in ANI query: MALFORMED_SEARCH: RETURNING needs at "
                     L"least one object"));
}

TEST_F(DatagateSearchTest, ASearchBeforeAnySessionFindsNothing) {
  RecordingCallback callback;
  // This controller has not been given a session, while the CRM is installed and holds matching
  // records. So the missing session is the one thing that can keep the search from finding them.
  CCTIUserInterface fresh(&callback, 1);
  CCTIDatagate* datagate = fresh.GetDatagate();
  CTIRelatedObjectSetList results;
  CCTICallLog log(&fresh, L"Call", 1, false);
  // The call offers all three ways of searching at once, a log reference, attached data and a
  // number, and each must be held back.
  datagate->Search(kLayoutInbound, L"4155550100", {{L"LOG_WHO", L"Contact:" + ada_}, {L"Case.CaseNumber", L"1"}},
                   &log, results, true);
  EXPECT_TRUE(results.empty());
  CTIStringList queries;
  // Called on its own, the query generator must also cope with having no session and produce
  // nothing.
  datagate->GenerateRQLQueries(kLayoutInbound, {{L"Case.CaseNumber", L"1"}}, queries);
  EXPECT_TRUE(queries.empty());
  EXPECT_TRUE(Logged(L"CCTIDatagate::Search: There is no CRM session yet; nothing was searched."));
}

TEST_F(DatagateSearchTest, DisplayNames) {
  struct Case {
    const wchar_t* query;
    const wchar_t* name;
  };
  // The name is taken from the fields the query returned, in their order: FirstName and LastName
  // are joined with a blank, CaseNumber serves as the name of a case, and a record returned
  // without any name field has an empty name. In the third case the contact has no Name value, so
  // the walk stops there with Ada and does not reach LastName.
  const Case cases[] = {
      {L"Select Name,Phone From Account", L"Northwind"},
      {L"Select Phone,FirstName,LastName,Id From Contact Where LastName='Lovelace'", L"Ada Lovelace"},
      // Name ends the walk: an empty one gives the name fields joined before it.
      {L"Select FirstName,Name,LastName From Contact Where LastName='Lovelace'", L"Ada"},
      {L"Select CaseNumber,Subject From Case", L"00001001"},
      {L"Select Title From Contact Where LastName='Lovelace'", L""},
  };
  // Added after Northwind, which therefore stays record 0 for the first case; this one is record 1
  // in the check of the sets below.
  crm_->AddRecord(L"Account", {{L"Phone", L"1"}});  // no name: its display name is empty
  DeskKitSession session = Datagate().CreateSession(kInstance, sid_);
  for (const Case& c : cases) {
    ComPtr<ICirlaQueryResult> result;
    // The result is used right below, so a failed query must end the test here.
    ASSERT_EQ(session->Query(BStr(c.query).Get(), 0, &result), S_OK) << c.query;
    ComPtr<ICirlaRecord> record;
    ASSERT_EQ(result->get_Record(0, &record), S_OK);
    EXPECT_EQ(CCTIDatagate::GetRecordDisplayName(session.Get(), record.Get()), c.name) << c.query;
  }

  // Sets are found by object type in upper case, made with the object's labels.
  CTIRelatedObjectSetList sets;
  ComPtr<ICirlaQueryResult> result;
  ASSERT_EQ(session->Query(BStr(L"Select Name From Account").Get(), 0, &result), S_OK);
  ComPtr<ICirlaRecord> first, second;
  result->get_Record(0, &first);
  result->get_Record(1, &second);
  CCTIRelatedObjectSet* set = CCTIDatagate::GetRelatedObjectSet(sets, first.Get());
  // Both records are accounts, so the second call must hand back the set that the first one made,
  // and the list must still hold a single set.
  EXPECT_EQ(CCTIDatagate::GetRelatedObjectSet(sets, second.Get()), set);
  EXPECT_EQ(set->GetObjectType(), L"ACCOUNT");
  EXPECT_EQ(set->GetPluralLabel(), L"Accounts");
  EXPECT_EQ(sets.size(), 1u);
}

}  // namespace
}  // namespace cti_test
