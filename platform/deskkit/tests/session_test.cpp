// The desktop library as its callers see it: COM objects created by ProgID.
#include <gtest/gtest.h>

#include <thread>

#include "com/creation.h"
#include "com/support.h"
#include "deskkit/deskkit.h"
#include "deskkit/embedded_crm.h"

namespace platform::deskkit {
namespace {

using com::BStr;
using com::ComError;
using com::ComPtr;
using com::Variant;

// Every test gets its own in-memory CRM with one user and one live session. Sessions are created
// through COM and reach that CRM because SetUp installs it, while crm_ lets a test seed records,
// inject faults and inspect what was stored or journaled behind the COM interfaces.
class DeskKitSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the user must exist before StartSession can name it, and the CRM must be
    // installed before a test creates a session object, since CreateInstance passes no CRM along.
    crm_ = EmbeddedCrm::CreateInMemory();
    // The permission is stored as the text "true"; BooleansAreBooleans reads it back and expects a
    // real boolean.
    user_ = crm_->AddRecord(L"User", {{L"Username", L"agent@x.test"}, {L"Name", L"Agent X"},
                                      {L"UserPermissionsCallCenterAutoLogin", L"true"}});
    sid_ = crm_->StartSession(user_);
    InstallCrm(crm_);
  }
  // The installed CRM is shared by all sessions, so it is taken out again and the next test cannot
  // meet this one's records or faults.
  void TearDown() override { InstallCrm(nullptr); }

  // EXPECT is used because gtest's ASSERT macros only compile in functions that return void. A
  // failed creation is reported here, but the caller still receives the empty pointer.
  ComPtr<ICirlaSession> NewSession() {
    ComPtr<ICirlaSession> session;
    EXPECT_EQ(session.CreateInstance(kSessionProgId), S_OK);
    return session;
  }
  // Sets both things that calls to the CRM need: a live session id and a server address that ends
  // in the API path. Tests about missing or wrong connections start from NewSession instead.
  ComPtr<ICirlaSession> Connected() {
    ComPtr<ICirlaSession> session = NewSession();
    session->put_SessionId(BStr(sid_).Get());
    session->put_ServerUrl(BStr(L"https://crm.test" + std::wstring(kSoapApiPath)).Get());
    return session;
  }
  static LONG ErrorNumber(ICirlaSession* session) {
    // Starting at -1 keeps a getter that writes nothing from looking like a real result.
    LONG number = -1;
    session->get_ErrorNumber(&number);
    return number;
  }
  static std::wstring ErrorText(ICirlaSession* session) {
    BStr text;
    session->get_ErrorText(&text);
    return text.Text();
  }
  // Most statements should succeed, so S_OK is the default; a test of refused statements passes
  // S_FALSE and still gets the result object. The session's error text is fetched only when the
  // comparison fails.
  ComPtr<ICirlaQueryResult> Query(ICirlaSession* session, const std::wstring& statement, HRESULT expected = S_OK) {
    ComPtr<ICirlaQueryResult> result;
    EXPECT_EQ(session->Query(BStr(statement).Get(), 0, &result), expected) << ErrorText(session);
    return result;
  }
  // The HRESULT is dropped on purpose: a field that the record does not have comes back as a null
  // pointer, which callers have to check before using it.
  static ComPtr<ICirlaField> Field(ICirlaRecord* record, const wchar_t* name) {
    ComPtr<ICirlaField> field;
    record->get_Field(Variant(name).Get(), &field);
    return field;
  }
  static Variant ValueOf(ICirlaRecord* record, const wchar_t* name) {
    Variant value;
    ComPtr<ICirlaField> field = Field(record, name);
    // Without this check a missing field and a field with no value would look alike to tests that
    // expect VT_EMPTY.
    EXPECT_TRUE(field) << name;
    if (field) {
      EXPECT_EQ(field->get_Value(&value), S_OK);
    }
    return value;
  }
  // Values go in as text whatever the field's type is, for example "65" for a duration. The
  // ASSERTs leave only this helper, so the calling test goes on after a failure here.
  static void Set(ICirlaRecord* record, const wchar_t* name, const std::wstring& value) {
    ComPtr<ICirlaField> field = Field(record, name);
    ASSERT_TRUE(field) << name;
    ASSERT_EQ(field->put_Value(Variant(value).Get()), S_OK);
  }

  std::shared_ptr<EmbeddedCrm> crm_;
  std::wstring user_;
  std::wstring sid_;
};

// The versioned and the version-independent ProgID must lead to the same class. The last check
// reads the CRM's journal to show that the object made directly from the CLSID also reached the
// installed CRM.
TEST_F(DeskKitSession, CreatedByItsProgId) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"CirlaDeskKit4.CirlaSession4.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kSessionClsid);
  ASSERT_EQ(CLSIDFromProgID(L"CirlaDeskKit4.CirlaSession4", &clsid), S_OK);
  EXPECT_EQ(clsid, kSessionClsid);
  ComPtr<ICirlaSession> session;
  ASSERT_EQ(CoCreateInstance(kSessionClsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, ICirlaSession::kIid,
                             session.AsOut()),
            S_OK);
  EXPECT_EQ(crm_->Journal().back().operation, L"CreateSession");
}

TEST_F(DeskKitSession, CreationCanFail) {
  // The fault hits one creation: the first attempt fails and leaves the pointer empty, and the
  // second succeeds with no other change.
  crm_->InjectFault({Operation::kCreateSession, L"", 0, 1});
  ComPtr<ICirlaSession> session;
  EXPECT_EQ(session.CreateInstance(kSessionProgId), E_FAIL);
  EXPECT_FALSE(session);
  EXPECT_EQ(session.CreateInstance(kSessionProgId), S_OK);

  // Without its registration the class cannot be created at all.
  const com::ClassRegistration registration{kSessionClsid, kSessionProgId, kSessionVersionIndependentProgId, L"", L"Both"};
  // The braces pass a list of one registration. SetUp does not register classes, so the builtin
  // ones have to be put back below, or every later test that creates a session would fail.
  ASSERT_EQ(com::UnregisterClasses({&registration, 1}), S_OK);
  // By ProgID any failure code will do, because the name lookup itself may be what fails. By CLSID
  // the exact code for an unregistered class is required.
  EXPECT_TRUE(FAILED(session.CreateInstance(kSessionProgId)));
  EXPECT_EQ(session.CreateInstance(kSessionClsid), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(com::RegisterBuiltinClasses(), S_OK);
  EXPECT_EQ(session.CreateInstance(kSessionProgId), S_OK);
}

TEST_F(DeskKitSession, SettingsAndOptionsAreKept) {
  ComPtr<ICirlaSession> session = NewSession();
  EXPECT_EQ(session->put_ShowDialogs(VARIANT_FALSE), S_OK);
  EXPECT_EQ(session->put_ConnectTimeout(11), S_OK);
  EXPECT_EQ(session->put_ReadTimeout(45), S_OK);
  // A negative timeout is refused, and so is the empty header name below. Neither may leave a
  // trace in the journal compared at the end.
  EXPECT_EQ(session->put_ReadTimeout(-1), E_INVALIDARG);
  EXPECT_EQ(session->SetSoapHeader(BStr(L"CallOptions").Get(), BStr(L"client").Get(), BStr(L"Kestrova/").Get()), S_OK);
  EXPECT_EQ(session->SetSoapHeader(BStr(L"").Get(), BStr(L"client").Get(), BStr(L"x").Get()), E_INVALIDARG);
  session->put_SessionId(BStr(L"abc").Get());
  BStr text;
  ASSERT_EQ(session->get_SessionId(&text), S_OK);
  EXPECT_EQ(text.Text(), L"abc");
  session->put_ServerUrl(BStr(L"https://h/services/Soap/c/8.0").Get());
  ASSERT_EQ(session->get_ServerUrl(&text), S_OK);
  EXPECT_EQ(text.Text(), L"https://h/services/Soap/c/8.0");

  // The whole journal is compared, so it proves absence as well as order: seven accepted calls
  // give seven entries, and the two refused calls and the getters give none. CreateSession has no
  // detail, hence the space at the end of its text.
  std::vector<std::wstring> noted;
  for (const JournalEntry& entry : crm_->Journal()) noted.push_back(entry.operation + L" " + entry.detail);
  EXPECT_EQ(noted, (std::vector<std::wstring>{L"CreateSession ", L"ShowDialogs false", L"ConnectTimeout 11",
                                              L"ReadTimeout 45", L"SetSoapHeader CallOptions/client=Kestrova/",
                                              L"SessionId abc", L"ServerUrl https://h/services/Soap/c/8.0"}));
}

TEST_F(DeskKitSession, TheUserNeedsALiveSessionAndTheApiAddress) {
  // The connection is completed in steps: first nothing is set, then a live session id with an
  // address outside the API, then both right. The first two must give the same "not connected"
  // number, and the third must reset it to OK.
  ComPtr<ICirlaSession> session = NewSession();
  BStr text;
  EXPECT_EQ(session->get_UserId(&text), E_FAIL);
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitNotConnected);

  session->put_SessionId(BStr(sid_).Get());
  session->put_ServerUrl(BStr(L"https://crm.test/somewhere/else").Get());
  EXPECT_EQ(session->get_UserId(&text), E_FAIL);
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitNotConnected);

  session->put_ServerUrl(BStr(L"https://crm.test/services/Soap/c/8.0").Get());
  ASSERT_EQ(session->get_UserId(&text), S_OK);
  EXPECT_EQ(text.Text(), user_);
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitOk);
  ASSERT_EQ(session->get_UserName(&text), S_OK);
  EXPECT_EQ(text.Text(), L"agent@x.test");

  // An unknown session id fails with the CRM's number and text, also as the
  // thread's error information that the callers' COM errors carry.
  session->put_SessionId(BStr(L"00D000000000000!expired").Get());
  // The result is kept so that ComError can be built from it before any further call on the
  // session, which could replace the thread's error information.
  const HRESULT hr = session->get_UserId(&text);
  EXPECT_EQ(hr, E_FAIL);
  // The variable held the user name from the call above, so a null string shows that no old value
  // survives a failed call.
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(ComError(hr).Description(), L"INVALID_SESSION_ID: Invalid Session ID found in SessionHeader: Illegal Session");
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitInvalidSession);
  EXPECT_EQ(ErrorText(session.Get()), L"INVALID_SESSION_ID: Invalid Session ID found in SessionHeader: Illegal Session");
  // A dead session gives E_FAIL and no result object at all. A refused statement on a live session
  // differs: it gives S_FALSE and a result that carries the error.
  ComPtr<ICirlaQueryResult> result;
  EXPECT_EQ(session->Query(BStr(L"Select Id From User").Get(), 0, &result), E_FAIL);
  EXPECT_FALSE(result);
}

TEST_F(DeskKitSession, ResultsCanBeWalkedTwiceWithTypedValues) {
  // Two accounts, of which only the first has revenue and neither has a phone, give the test both
  // typed values and a field without one.
  crm_->AddRecord(L"Account", {{L"Name", L"Northwind"}, {L"AnnualRevenue", L"2500000"}});
  crm_->AddRecord(L"Account", {{L"Name", L"Contoso"}});
  ComPtr<ICirlaSession> session = Connected();
  ComPtr<ICirlaQueryResult> result = Query(session.Get(), L"Select Name, AnnualRevenue, Phone, Id From Account");
  LONG count = 0;
  ASSERT_EQ(result->get_Count(&count), S_OK);
  ASSERT_EQ(count, 2);
  // The second walk fetches every record again by index, so reading must not use up the result,
  // and the order must stay the order in which the accounts were added.
  for (int walk = 0; walk < 2; ++walk) {
    std::vector<std::wstring> names;
    for (LONG i = 0; i < count; ++i) {
      ComPtr<ICirlaRecord> record;
      ASSERT_EQ(result->get_Record(i, &record), S_OK);
      names.push_back(ValueOf(record.Get(), L"Name").ToText());
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Northwind", L"Contoso"})) << "walk " << walk;
  }
  ComPtr<ICirlaRecord> outside;
  // Valid indexes run from 0 to count - 1, so with two records 2 is the first one outside.
  EXPECT_EQ(result->get_Record(2, &outside), DISP_E_BADINDEX);

  ComPtr<ICirlaRecord> first;
  ASSERT_EQ(result->get_Record(0, &first), S_OK);
  BStr text;
  first->get_ObjectName(&text);
  EXPECT_EQ(text.Text(), L"Account");
  first->get_ObjectPluralLabel(&text);
  EXPECT_EQ(text.Text(), L"Accounts");
  const Variant revenue = ValueOf(first.Get(), L"annualrevenue");  // names compare without case
  // Revenue was stored as the text "2500000" and arrives as a double, so the type comes from the
  // field's description and not from the stored form.
  ASSERT_EQ(revenue.Type(), VT_R8);
  EXPECT_EQ(revenue.Get().dblVal, 2500000.0);
  EXPECT_EQ(ValueOf(first.Get(), L"Phone").Type(), VT_EMPTY);  // no value
  EXPECT_EQ(ValueOf(first.Get(), L"Id").ToText().size(), 18u);

  // Only the selected fields, in the order selected.
  ComPtr<ICirlaField> field;
  // Industry was not selected, which gives S_FALSE and no field. Phone was selected but has no
  // value, so its field exists and reads as VT_EMPTY.
  EXPECT_EQ(first->get_Field(Variant(L"Industry").Get(), &field), S_FALSE);
  EXPECT_FALSE(field);
  // get_Field looks fields up by name and refuses a number; positions belong to get_FieldAt.
  EXPECT_EQ(first->get_Field(Variant(int32_t{3}).Get(), &field), E_INVALIDARG);
  LONG fields = 0;
  first->get_FieldCount(&fields);
  // The statement selects Name, AnnualRevenue, Phone and Id, so the valid positions are 0 to 3 and
  // position 4 is refused below.
  ASSERT_EQ(fields, 4);
  ASSERT_EQ(first->get_FieldAt(0, &field), S_OK);
  field->get_Name(&text);
  EXPECT_EQ(text.Text(), L"Name");
  field->get_Label(&text);
  EXPECT_EQ(text.Text(), L"Account Name");
  LONG type = 0;
  field->get_Type(&type);
  EXPECT_EQ(type, kFieldString);
  VARIANT_BOOL is_name = VARIANT_FALSE;
  field->get_IsNameField(&is_name);
  EXPECT_EQ(is_name, VARIANT_TRUE);
  EXPECT_EQ(first->get_FieldAt(4, &field), DISP_E_BADINDEX);
}

TEST_F(DeskKitSession, BooleansAreBooleans) {
  ComPtr<ICirlaSession> session = Connected();
  ComPtr<ICirlaQueryResult> result =
      Query(session.Get(), L"Select UserPermissionsCallCenterAutoLogin From User Where Id='" + user_ + L"'");
  ComPtr<ICirlaRecord> record;
  ASSERT_EQ(result->get_Record(0, &record), S_OK);
  const Variant value = ValueOf(record.Get(), L"UserPermissionsCallCenterAutoLogin");
  ASSERT_EQ(value.Type(), VT_BOOL);
  // VARIANT_TRUE is -1 and not 1, so the value is compared with the constant.
  EXPECT_EQ(value.Get().boolVal, VARIANT_TRUE);
}

TEST_F(DeskKitSession, RefusedStatementsAnswerWithTheirError) {
  ComPtr<ICirlaSession> session = Connected();
  // This "or" is refused by the query language of the CRM. The call still answers with a usable
  // result, so a caller that tests only for failed HRESULTs must also look at the error number.
  ComPtr<ICirlaQueryResult> result = Query(session.Get(), L"Select Id From Contact Where Name='a' or Name='b'", S_FALSE);
  ASSERT_TRUE(result);
  // count starts at -1 so that the 0 expected below must have been written by the result.
  LONG number = 0, count = -1;
  result->get_ErrorNumber(&number);
  result->get_Count(&count);
  EXPECT_EQ(number, kDeskKitMalformedQuery);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitMalformedQuery);
  EXPECT_NE(ErrorText(session.Get()).find(L"\"or\""), std::wstring::npos);

  ComPtr<ICirlaQueryResult> search;
  // Nothing follows RETURNING, which makes the search malformed. As with queries, the answer is
  // S_FALSE plus an object that holds the error.
  EXPECT_EQ(session->Search(BStr(L"FIND {555} IN PHONE FIELDS RETURNING ").Get(), 0, &search), S_FALSE);
  search->get_ErrorNumber(&number);
  EXPECT_EQ(number, kDeskKitMalformedSearch);

  Query(session.Get(), L"Select Id From Contact");
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitOk);  // every call starts clean
}

TEST_F(DeskKitSession, NewRecordsAreCreatedAndUpdated) {
  ComPtr<ICirlaSession> session = Connected();
  ComPtr<ICirlaRecord> task;
  ASSERT_EQ(session->NewRecord(BStr(L"Task").Get(), &task), S_OK);
  LONG fields = 0;
  task->get_FieldCount(&fields);
  // A new record offers every field that the object's description lists, unlike a queried record,
  // which has only the selected ones.
  EXPECT_EQ(static_cast<size_t>(fields), crm_->Describe(L"Task")->fields.size());
  VARIANT_BOOL can_create = VARIANT_FALSE;
  task->get_CanCreate(&can_create);
  EXPECT_EQ(can_create, VARIANT_TRUE);
  Set(task.Get(), L"Subject", L"Call 555-0100");
  Set(task.Get(), L"CallDurationInSeconds", L"65");
  ASSERT_EQ(task->Create(), S_OK) << ErrorText(session.Get());
  LONG number = -1;
  task->get_ErrorNumber(&number);
  EXPECT_EQ(number, kDeskKitOk);
  // Create writes the new id back into the record's own Id field; that is how the caller learns
  // it.
  const std::wstring id = ValueOf(task.Get(), L"Id").ToText();
  ASSERT_EQ(id.size(), 18u);
  EXPECT_EQ(crm_->FindRecord(id)->values.at(L"Subject"), L"Call 555-0100");

  // An update needs no earlier read: a fresh record with the Id and the changed field is enough.
  // Only Status is set here, so the Subject from the first record must survive.
  ComPtr<ICirlaRecord> change;
  ASSERT_EQ(session->NewRecord(BStr(L"Task").Get(), &change), S_OK);
  Set(change.Get(), L"Id", id);
  Set(change.Get(), L"Status", L"Completed");
  ASSERT_EQ(change->Update(), S_OK) << ErrorText(session.Get());
  const StoredRecord stored = *crm_->FindRecord(id);
  EXPECT_EQ(stored.values.at(L"Status"), L"Completed");
  EXPECT_EQ(stored.values.at(L"Subject"), L"Call 555-0100");  // fields not set are kept

  // A refused record reports why, and so does the session.
  ComPtr<ICirlaRecord> bad;
  ASSERT_EQ(session->NewRecord(BStr(L"Task").Get(), &bad), S_OK);
  Set(bad.Get(), L"WhoId", L"not-an-id");
  // The CRM's refusal is S_FALSE, not a failed HRESULT, so callers have to compare with S_OK or
  // read the error number.
  EXPECT_EQ(bad->Create(), S_FALSE);
  bad->get_ErrorNumber(&number);
  EXPECT_EQ(number, kDeskKitInvalidId);
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitInvalidId);
  EXPECT_EQ(ValueOf(bad.Get(), L"Id").Type(), VT_EMPTY);
  // Still one task: the update changed the existing record, and the refused one was not stored.
  EXPECT_EQ(crm_->Records(L"Task").size(), 1u);
}

TEST_F(DeskKitSession, ObjectsTheUserMayNotUse) {
  // Task stays visible but cannot be created, while Case is closed altogether. The two differ
  // below: Task still yields a record object whose Create is refused, and Case yields no object.
  crm_->SetAccess(user_, L"Task", true, false);
  crm_->SetAccess(user_, L"Case", false, false);
  ComPtr<ICirlaSession> session = Connected();
  ComPtr<ICirlaRecord> record;
  ASSERT_EQ(session->NewRecord(BStr(L"Task").Get(), &record), S_OK);
  // Starts as true so that the false expected below must come from the record.
  VARIANT_BOOL can_create = VARIANT_TRUE;
  record->get_CanCreate(&can_create);
  EXPECT_EQ(can_create, VARIANT_FALSE);
  EXPECT_EQ(record->Create(), S_FALSE);

  for (const wchar_t* object : {L"Case", L"Opportunity"}) {
    EXPECT_EQ(session->NewRecord(BStr(object).Get(), &record), E_FAIL) << object;
    // The pointer held the Task record before the first pass, so this also shows that a failed
    // NewRecord leaves no earlier object behind.
    EXPECT_FALSE(record);
    EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitInvalidType);
    // Both names get the same number and text, so a caller learns nothing more about Case, which
    // was closed by access, than about Opportunity.
    EXPECT_EQ(ErrorText(session.Get()), L"INVALID_TYPE: sObject type '" + std::wstring(object) + L"' is not supported.");
  }
  EXPECT_EQ(session->NewRecord(BStr(L"").Get(), &record), E_INVALIDARG);
}

TEST_F(DeskKitSession, SeveralRecordsAtOnce) {
  ComPtr<ICirlaSession> session = Connected();
  std::vector<ComPtr<ICirlaRecord>> records(3);
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(session->NewRecord(BStr(L"CustomSetup").Get(), &records[i]), S_OK);
    Set(records[i].Get(), L"KeyPath", L"CTI/P" + std::to_wstring(i));
    // Only the middle record is bad, so the test can tell whether the ones before and after it are
    // still created.
    Set(records[i].Get(), L"ParentId", i == 1 ? L"bad id" : user_);
  }
  // These pointers are borrowed; the ComPtrs in records keep the objects alive during the call.
  std::vector<ICirlaRecord*> raw = {records[0].Get(), records[1].Get(), records[2].Get()};
  const HRESULT hr = session->CreateRecords(3, raw.data());
  // The batch is not all or nothing. One refused record of three makes the whole call fail, yet
  // the other two are stored, so a caller must read each record's error number before trying again
  // or it would create duplicates.
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_NE(ComError(hr).Description().find(L"1 of 3 records were not created"), std::wstring::npos);
  for (size_t i = 0; i < records.size(); ++i) {
    LONG number = -1;
    records[i]->get_ErrorNumber(&number);
    EXPECT_EQ(number, i == 1 ? kDeskKitInvalidId : kDeskKitOk) << i;
  }
  EXPECT_EQ(crm_->Records(L"CustomSetup").size(), 2u);
  // With a count of 0 the array is not needed and may be null; with a count of 1 a null array is
  // an error.
  EXPECT_EQ(session->CreateRecords(0, nullptr), S_OK);
  EXPECT_EQ(session->CreateRecords(1, nullptr), E_POINTER);
}

TEST_F(DeskKitSession, LabelSets) {
  crm_->SetLabel(L"CTI", L"100", 1033, L"SoftPhone", L"CallLogTaskSubject", L"Call {0} {1}");
  ComPtr<ICirlaSession> session = Connected();
  ComPtr<ICirlaLabels> labels;
  ASSERT_EQ(session->GetLabels(BStr(L"CTI").Get(), BStr(L"100").Get(), 1033, &labels), S_OK);
  // Nothing has been loaded from the server yet, so there is no local copy to read. Callers can
  // try LoadLocal first and fall back to LoadFromServer.
  EXPECT_EQ(labels->LoadLocal(), E_FAIL);
  EXPECT_EQ(ErrorNumber(session.Get()), kDeskKitLabelsUnavailable);
  ASSERT_EQ(labels->LoadFromServer(), S_OK);
  BStr text;
  ASSERT_EQ(labels->get_Label(BStr(L"SoftPhone").Get(), BStr(L"CallLogTaskSubject").Get(), &text), S_OK);
  EXPECT_EQ(text.Text(), L"Call {0} {1}");
  // An unknown label is S_FALSE rather than a failure, and the text left from the lookup above is
  // cleared.
  EXPECT_EQ(labels->get_Label(BStr(L"SoftPhone").Get(), BStr(L"Other").Get(), &text), S_FALSE);
  EXPECT_EQ(text.Text(), L"");

  // This is a second labels object that never calls LoadFromServer itself, so the local copy must
  // be kept outside the object that loaded it.
  ComPtr<ICirlaLabels> again;
  session->GetLabels(BStr(L"CTI").Get(), BStr(L"100").Get(), 1033, &again);
  EXPECT_EQ(again->LoadLocal(), S_OK);  // a local copy is kept after the server's
}

TEST_F(DeskKitSession, SwitchesMakeReadsFail) {
  crm_->AddRecord(L"CustomSetup", {{L"KeyPath", L"CTI/A"}, {L"Value", L"1"}});
  // The fault is tied to the field named Value, so the query and the read of KeyPath succeed and
  // only reading Value fails.
  crm_->InjectFault({Operation::kFieldValue, L"Value", 0, -1, false, kDeskKitInjectedFault, L"INJECTED_FAULT: read"});
  ComPtr<ICirlaSession> session = Connected();
  ComPtr<ICirlaQueryResult> result = Query(session.Get(), L"Select KeyPath,Value From CustomSetup");
  ComPtr<ICirlaRecord> record;
  ASSERT_EQ(result->get_Record(0, &record), S_OK);
  EXPECT_EQ(ValueOf(record.Get(), L"KeyPath").ToText(), L"CTI/A");
  Variant value;
  // Calls get_Value directly because ValueOf would report the expected failure as an error of the
  // test.
  EXPECT_EQ(Field(record.Get(), L"Value")->get_Value(&value), E_FAIL);
  EXPECT_EQ(ErrorText(session.Get()), L"INJECTED_FAULT: read");

  crm_->InjectFault({Operation::kQuery, L"", 0, 1, false, 5100, L"SERVER_UNAVAILABLE: maintenance"});
  ComPtr<ICirlaQueryResult> none;
  EXPECT_EQ(session->Query(BStr(L"Select Id From Contact").Get(), 0, &none), E_FAIL);
  // The number given to the fault reaches the caller unchanged, so a test can imitate any CRM
  // error.
  EXPECT_EQ(ErrorNumber(session.Get()), 5100);
}

TEST_F(DeskKitSession, SessionsOnSeveralThreadsShareTheCrm) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      // COM has to be initialized on each thread that uses it, and each thread creates its own
      // session; only the CRM behind them is shared.
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      {
        // The inner block makes the session and all its objects go away before CoUninitialize,
        // after which COM objects must no longer be used on this thread.
        ComPtr<ICirlaSession> session = Connected();
        for (int i = 0; i < 20; ++i) {
          ComPtr<ICirlaRecord> record;
          ASSERT_EQ(session->NewRecord(BStr(L"Task").Get(), &record), S_OK);
          Set(record.Get(), L"Subject", L"T" + std::to_wstring(t) + L"-" + std::to_wstring(i));
          ASSERT_EQ(record->Create(), S_OK);
          ComPtr<ICirlaQueryResult> result;
          // The pattern matches the tasks of all four threads, so each query reads records while
          // other threads may be adding theirs.
          ASSERT_EQ(session->Query(BStr(L"Select Subject From Task Where Subject Like 'T%'").Get(), 0, &result), S_OK);
        }
      }
      CoUninitialize();
    });
  }
  // All threads must have ended before the records are counted. Four threads with 20 tasks each
  // give 80, and a smaller number would mean that a concurrent create was lost.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(crm_->Records(L"Task").size(), 80u);
}

}  // namespace
}  // namespace platform::deskkit
