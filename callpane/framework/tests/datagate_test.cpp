// The CRM data access: sessions, the user information, the softphone layout
// and the object descriptions, against the embedded CRM.
#include "callpane/framework/datagate.h"

#include <gtest/gtest.h>

#include "callpane/framework/tests/datagate_fixture.h"
#include "com/support.h"

namespace cti_test {
namespace {

using platform::deskkit::Fault;
using platform::deskkit::Operation;

// The same address must turn up twice in a first login: as the ServerUrl set on the session and as
// the target of the layout POST.
const std::wstring kApi = std::wstring(kInstance) + L"/services/Soap/c/8.0";

// The first login runs the whole path: the CTI settings, the user record, the layout, then one
// description for each object the layout names, and Task last for the right to create call logs.
// Search stands in the filter although no search is expected, so that one would fail the
// comparison.
TEST_F(DatagateTest, ANewUserIsReadFromTheCrm) {
  AddStandardLayout();
  Login();

  // Exactly these calls reach the CRM, in this order.
  EXPECT_EQ(Calls({L"Query", L"Search", L"HttpRequest", L"NewRecord"}),
            (std::vector<std::wstring>{
                L"Query Select KeyPath,Value From CustomSetup Where ParentId='" + user_ + L"' and KeyPath Like 'CTI/%'",
                L"Query Select ProfileId,UserPermissionsCallCenterAutoLogin From User Where Id='" + user_ + L"'",
                L"HttpRequest POST " + kApi,
                L"NewRecord ACCOUNT",
                L"NewRecord CONTACT",
                L"NewRecord LEAD",
                L"NewRecord CASE",
                L"NewRecord USER",
                L"NewRecord Task",
            }));
  // The session is made as the adapter's own.
  EXPECT_EQ(Calls({L"CreateSession", L"ShowDialogs", L"SetSoapHeader", L"ConnectTimeout", L"ReadTimeout",
                   L"ServerUrl"}),
            (std::vector<std::wstring>{L"CreateSession ", L"ShowDialogs false",
                                       L"SetSoapHeader CallOptions/client=Kestrova/",
                                       L"SetSoapHeader QueryOptions/batchSize=50", L"ConnectTimeout 11",
                                       L"ReadTimeout 11", L"ShowDialogs false", L"ServerUrl " + kApi}));

  CCTIDatagate& datagate = Datagate();
  EXPECT_EQ(datagate.GetUserId(), user_);
  EXPECT_EQ(datagate.GetSessionId(), sid_);
  EXPECT_EQ(datagate.GetInstanceUrl(), kInstance);
  // The user interface is given the login name, while the datagate keeps the id of the User
  // record, the same id its queries use.
  EXPECT_EQ(ui_->GetUserId(), L"agent.one@na1.test");
  EXPECT_TRUE(ui_->GetAutoLogin());  // the CRM's boolean true
  EXPECT_TRUE(datagate.CanCreateCallLogs());

  // Layouts are keyed by the upper-case object name, whatever spelling the CRM's reply uses; the
  // lookup below would not find "Contact".
  const CTIFieldLayout& inbound = datagate.GetLayout(kLayoutInbound);
  // A wrong size ends the test here, because at() throws for a missing key and would hide the real
  // difference.
  ASSERT_EQ(inbound.size(), 4u);
  EXPECT_EQ(inbound.at(L"CONTACT"), (CTIStringList{L"Name", L"Phone", L"Title", L"DoNotCall"}));
  EXPECT_EQ(datagate.GetLayout(kLayoutOutbound).at(L"CONTACT"), (CTIStringList{L"Name", L"Phone"}));
  EXPECT_EQ(datagate.GetLayout(kLayoutInternal).at(L"USER"), (CTIStringList{L"Name", L"Extension"}));
  // Comparing addresses shows that the fallback hands out the inbound layout itself and not an
  // equal copy.
  EXPECT_EQ(&datagate.GetLayout(7), &inbound);  // any other code is inbound
  EXPECT_EQ(datagate.GetInfoFields(kLayoutInbound), (CTIStringList{L"ANI", L"DNIS"}));
  EXPECT_EQ(datagate.GetInfoFields(kLayoutOutbound), (CTIStringList{L"DNIS"}));
  EXPECT_EQ(datagate.GetInfoFields(kLayoutInternal), (CTIStringList{L"ANI"}));

  EXPECT_TRUE(Logged(L"CCTIDatagate::UpdateSid: New user detected!  Updating cached information."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpdateSid: User agent.one@na1.test authenticated."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::SetSessionInstanceAndSid: Setting SID to ********"));
  EXPECT_TRUE(Logged(L"CCTIDatagate::DescribeSoftphoneLayout: Added Contact:Title to Inbound layout."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::DescribeSoftphoneLayout: Added info field DNIS to Outbound layout."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::QueryObjectInfo: Found name field FirstName in CONTACT."));
  EXPECT_TRUE(Logged(L"CCTIDatagate::QueryObjectInfo: Found non-quoted field DoNotCall in CONTACT."));
  // The search is for any part of a log text, so this covers every message written so far, not
  // just the masked one above.
  EXPECT_FALSE(Logged(sid_));
}

// No layout is set up here: the request goes out whatever the reply will hold, so only its body
// matters.
TEST_F(DatagateTest, TheLayoutRequestCarriesTheSessionHeader) {
  Login();
  std::wstring body;
  for (const auto& entry : OwnJournal()) {
    // The body of the last request wins. If none was sent, the text stays empty and the checks
    // below fail.
    if (entry.operation == L"HttpRequest") body = entry.body;
  }
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // body begins with this text.
  EXPECT_EQ(body.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope", 0), 0u);
  EXPECT_NE(body.find(L"<CallOptions xmlns=\"urn:partner.soap.cirrela.com\"><client>Kestrova/</client></CallOptions>"),
            std::wstring::npos);
  // The session id has to sit inside the header element, so the expected text is joined around the
  // id of this run.
  EXPECT_NE(body.find(L"<ns1:SessionHeader soapenv:mustUnderstand=\"0\" xmlns:ns1=\"urn:enterprise.soap.cirrela.com\">"
                      L"<ns1:sessionId>" +
                      sid_ + L"</ns1:sessionId></ns1:SessionHeader>"),
            std::wstring::npos);
  // The call itself is an empty element without a user or profile; what ties the request to a
  // session is the header checked above.
  EXPECT_NE(body.find(L"<soapenv:Body><describeSoftphoneLayout xmlns=\"urn:enterprise.soap.cirrela.com\"/>"),
            std::wstring::npos);
}

TEST_F(DatagateTest, SessionChangesOfTheSameUserAndLogout) {
  AddStandardLayout();
  Login();
  // The count is the baseline for the repeated login: any further call, even a harmless one, would
  // raise it.
  const size_t calls = OwnJournal().size();
  Login();  // the same pair again: nothing at all
  EXPECT_EQ(OwnJournal().size(), calls);

  const std::wstring second = crm_->StartSession(user_);
  Datagate().UpdateSid(kInstance, second);
  // A new session id for a known session leads to the question whose it is. With UserId as the
  // last of these calls, neither a query nor a layout request followed, because the answer was the
  // user already cached.
  EXPECT_EQ(Calls({L"SessionId", L"UserId", L"Query", L"HttpRequest"}).back(), L"UserId ");
  EXPECT_EQ(Datagate().GetSessionId(), second);
  // Both belong to the first login: one for the CTI settings, one for the User record.
  EXPECT_EQ(Calls({L"Query"}).size(), 2u);  // the user is not read again

  // An empty session id works as the logout. It clears the user id and the right to create call
  // logs but leaves the layouts in place.
  Datagate().UpdateSid(kInstance, L"");
  EXPECT_EQ(Datagate().GetUserId(), L"");
  EXPECT_FALSE(Datagate().CanCreateCallLogs());
  EXPECT_FALSE(Datagate().GetLayout(kLayoutInbound).empty());  // kept until another user comes

  // Back with the same user: read again, the layout afresh (no doubled info fields).
  Datagate().UpdateSid(kInstance, second);
  // The id was cleared by the logout, so even the same user counts as new and everything is read
  // once more.
  EXPECT_EQ(Datagate().GetUserId(), user_);
  EXPECT_EQ(Calls({L"CreateSession"}).size(), 1u);  // the session is kept
  // Were the reply added to the kept lists, this would be ANI, DNIS, ANI, DNIS.
  EXPECT_EQ(Datagate().GetInfoFields(kLayoutInbound), (CTIStringList{L"ANI", L"DNIS"}));
  EXPECT_EQ(Datagate().GetLayout(kLayoutInbound).at(L"ACCOUNT"), (CTIStringList{L"Name", L"Phone"}));
}

TEST_F(DatagateTest, AnotherUsersSessionIsANewUser) {
  Login();
  const std::wstring other = crm_->AddRecord(L"User", {{L"Username", L"agent.two@na1.test"}});
  Datagate().UpdateSid(kInstance, crm_->StartSession(other));
  EXPECT_EQ(Datagate().GetUserId(), other);
  EXPECT_EQ(ui_->GetUserId(), L"agent.two@na1.test");
  // The first user's login had switched this on, so the second login must write false and not
  // merely leave the flag alone.
  EXPECT_FALSE(ui_->GetAutoLogin());  // no auto-login for this one
}

TEST_F(DatagateTest, AnUnknownSessionLeavesNoUser) {
  Datagate().UpdateSid(kInstance, L"00D000000000000!expired");
  EXPECT_EQ(Datagate().GetUserId(), L"");
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpdateSid: Unable to get user ID.  Error message: INVALID_SESSION_ID: Invalid "
                     L"Session ID found in SessionHeader: Illegal Session."));
  // The rejected session id must stay out of the log too, although the CRM's error message is
  // written there.
  EXPECT_FALSE(Logged(L"00D000000000000!expired"));
}

// The pair is stored before the session is created. After the failure the same pair therefore
// counts as already handled, and only a different session id starts another attempt.
TEST_F(DatagateTest, WithoutTheDesktopLibraryALaterPairTriesAgain) {
  crm_->InjectFault({Operation::kCreateSession, L"", 0, 1});
  Login();
  EXPECT_TRUE(Logged(L"CCTIDatagate::CreateDeskKit: Failed to create DeskKit."));
  EXPECT_EQ(Datagate().GetUserId(), L"");
  // The id is kept although no session came about, which is why the repeated login below does
  // nothing.
  EXPECT_EQ(Datagate().GetSessionId(), sid_);

  Login();  // the same pair: nothing
  EXPECT_EQ(Datagate().GetUserId(), L"");
  Datagate().UpdateSid(kInstance, crm_->StartSession(user_));
  EXPECT_EQ(Datagate().GetUserId(), user_);
}

TEST_F(DatagateTest, UsersWhoMayNotCreateTasks) {
  // Access to Task alone is not enough. The first user has one of the two rights and the second
  // has neither, and both end up unable to create call logs.
  crm_->SetAccess(user_, L"Task", true, false);
  Login();
  EXPECT_FALSE(Datagate().CanCreateCallLogs());

  const std::wstring other = crm_->AddRecord(L"User", {});
  crm_->SetAccess(other, L"Task", false, false);
  Datagate().UpdateSid(kInstance, crm_->StartSession(other));
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpdateCachedInformation: The user cannot create Task objects, so he is unable "
                     L"to create call logs."));
}

// Each value gets a user of its own, because the User record is read only when the user changes.
// An empty value counts as false.
TEST_F(DatagateTest, AutoLoginFollowsTheCrmsBoolean) {
  struct Case {
    const wchar_t* value;
    bool auto_login;
  };
  for (const Case& c : {Case{L"true", true}, Case{L"false", false}, Case{L"", false}}) {
    const std::wstring user = crm_->AddRecord(L"User", {{L"UserPermissionsCallCenterAutoLogin", c.value}});
    // Starting from the opposite value makes the check fail if the login leaves the flag
    // untouched.
    ui_->SetAutoLogin(!c.auto_login);
    Datagate().UpdateSid(kInstance, crm_->StartSession(user));
    EXPECT_EQ(ui_->GetAutoLogin(), c.auto_login) << c.value;
  }
  // The fault is tied to a field name that occurs only in the User query, so the CTI settings
  // query before it still succeeds.
  crm_->InjectFault({Operation::kQuery, L"UserPermissionsCallCenterAutoLogin", 0, 1});
  Datagate().UpdateSid(kInstance, crm_->StartSession(crm_->AddRecord(L"User", {})));
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpdateCachedInformation: Error getting User information: INJECTED_FAULT"));
}

// Of the items added here only Contact:Phone survives. Each of the others fails for a different
// reason: an unknown field, a difference in case, an object this user cannot describe, and an
// unknown call type.
TEST_F(DatagateTest, LayoutItemsThatAreNoFieldsAreLeftOutWithAWarning) {
  crm_->AddLayoutItem(L"Inbound", L"Contact", L"Phone");
  crm_->AddLayoutItem(L"Inbound", L"Contact", L"Nickname");
  crm_->AddLayoutItem(L"Inbound", L"Contact", L"phone");  // names compare exactly
  crm_->AddLayoutItem(L"Inbound", L"Opportunity", L"Name");
  crm_->AddLayoutItem(L"Sideways", L"Account", L"Name");  // no such call type
  crm_->AddLayoutInfoField(L"Sideways", L"ANI");
  Login();
  const CTIFieldLayout& inbound = Datagate().GetLayout(kLayoutInbound);
  // An object whose items were all refused gets no entry at all, so OPPORTUNITY is missing rather
  // than present with an empty list.
  ASSERT_EQ(inbound.size(), 1u);
  EXPECT_EQ(inbound.at(L"CONTACT"), (CTIStringList{L"Phone"}));
  EXPECT_TRUE(Datagate().GetInfoFields(kLayoutInbound).empty());
  EXPECT_TRUE(Logged(L"CCTIDatagate::DescribeSoftphoneLayout: Warning: Field Contact:Nickname is in the Inbound "
                     L"layout, but does not actually exist on the object.  Field was ignored."));
  EXPECT_TRUE(Logged(L"Warning: Field Contact:phone is in the Inbound layout"));
  EXPECT_TRUE(Logged(L"Warning: Field Opportunity:Name is in the Inbound layout"));
  EXPECT_TRUE(Logged(L"CCTIDatagate::QueryObjectInfo: The object OPPORTUNITY has been excluded for this user; most "
                     L"likely the user does not have permissions for this object.  INVALID_TYPE"));
  EXPECT_TRUE(Datagate().GetLayout(kLayoutOutbound).empty());
  EXPECT_TRUE(Datagate().GetLayout(kLayoutInternal).empty());
  // Three Contact items cost one description, since the later ones use the cached result. Account
  // is absent because its call type was passed over before the object was looked at.
  EXPECT_EQ(Calls({L"NewRecord"}), (std::vector<std::wstring>{L"NewRecord CONTACT", L"NewRecord OPPORTUNITY",
                                                              L"NewRecord Task"}));
}

// Every reply is given to a fresh user, because the layout is requested only for a new one. A bad
// reply must neither stop the login nor leave fields of the previous user behind.
TEST_F(DatagateTest, LayoutRepliesThatCannotBeRead) {
  struct Case {
    std::wstring reply;
    const wchar_t* logged;
    CTIStringList contact;
  };
  // The call type is left open on purpose; the case that uses it adds its sections and the closing
  // tags.
  const std::wstring head = L"<Envelope><callTypes><name>Inbound</name>";
  const Case cases[] = {
      {L"<Envelope><callTypes>", L"CCTIDatagate::DescribeSoftphoneLayout: Error parsing describeSoftphoneLayout XML: ",
       {}},
      // A section without an object ends the walk; what was added stays.
      {head + L"<sections><entityApiName>Contact</entityApiName><items><itemApiName>Phone</itemApiName></items>"
              L"</sections><sections><items><itemApiName>Title</itemApiName></items></sections>"
              L"<sections><entityApiName>Contact</entityApiName><items><itemApiName>Title</itemApiName></items>"
              L"</sections></callTypes></Envelope>",
       L"CCTIDatagate::DescribeSoftphoneLayout: Unable to parse softphone layout: A layout section names no object..",
       {L"Phone"}},
      {L"", L"", {}},
      // A call type without a name is passed over.
      {L"<Envelope><callTypes><sections><entityApiName>Contact</entityApiName><items><itemApiName>Phone</itemApiName>"
       L"</items></sections></callTypes></Envelope>",
       L"", {}},
  };
  for (const Case& c : cases) {
    crm_->SetLayoutReply(c.reply);
    Datagate().UpdateSid(kInstance, crm_->StartSession(crm_->AddRecord(L"User", {})));
    const CTIFieldLayout& inbound = Datagate().GetLayout(kLayoutInbound);
    auto it = inbound.find(L"CONTACT");
    // A missing object and an empty field list are treated alike here, so cases without any
    // contact fields can share the check.
    EXPECT_EQ(it == inbound.end() ? CTIStringList{} : it->second, c.contact) << c.reply;
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
  }

  // This time the request itself fails, which is logged differently from a reply that arrives but
  // cannot be parsed.
  crm_->InjectFault({Operation::kHttpRequest, L"/services/Soap", 0, 1});
  Datagate().UpdateSid(kInstance, crm_->StartSession(crm_->AddRecord(L"User", {})));
  EXPECT_TRUE(Logged(L"CCTIDatagate::DescribeSoftphoneLayout: Unable to retrieve softphone layout: INJECTED_FAULT"));
}

TEST_F(DatagateTest, ObjectDescriptionsAreAskedOnceAndCachedOnlyWhenComplete) {
  Login();
  // The login has already described Task, so the journal is emptied to let the counts below start
  // at zero.
  crm_->ClearJournal();
  // Without a session only a cached description could answer. Account is not cached, since the
  // login found no layout naming it.
  const auto fields = CCTIDatagate::QueryObjectInfo(nullptr, L"account");  // not yet described: needs a session
  EXPECT_FALSE(fields);

  DeskKitSession session = Datagate().CreateSession(kInstance, sid_);
  ASSERT_TRUE(session);
  const auto account = CCTIDatagate::QueryObjectInfo(session.Get(), L"account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->front(), L"Id");
  EXPECT_EQ(account->size(), crm_->Describe(L"Account")->fields.size());
  // Names are brought to upper case before the lookup, so "account" and "ACCOUNT" share one cache
  // entry.
  EXPECT_EQ(CCTIDatagate::QueryObjectInfo(session.Get(), L"ACCOUNT"), account);
  EXPECT_EQ(CCTIDatagate::GetNameFields(L"Account"), (CTIStringList{L"Name"}));
  EXPECT_EQ(CCTIDatagate::GetNonQuotedType(L"ACCOUNT", L"AnnualRevenue"), kCrmNumberField);
  // Zero means the field is no unquoted type, so its values need quotes in a statement;
  // AnnualRevenue above is a number and goes without.
  EXPECT_EQ(CCTIDatagate::GetNonQuotedType(L"ACCOUNT", L"Phone"), 0);
  // One description served both queries as well as the name field and type lookups, which read
  // only the cache.
  EXPECT_EQ(Calls({L"NewRecord"}), (std::vector<std::wstring>{L"NewRecord ACCOUNT"}));

  // A description that breaks off is used once and asked again next time.
  crm_->InjectFault({Operation::kFieldAt, L"Title", 0, 1});
  const auto partial = CCTIDatagate::QueryObjectInfo(session.Get(), L"Contact");
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, (CTIStringList{L"Id", L"FirstName", L"LastName", L"Name"}));  // those before Title
  EXPECT_TRUE(Logged(L"CCTIDatagate::QueryObjectInfo: Error querying object info for CONTACT: INJECTED_FAULT"));
  // The caller got the four fields read before the fault, but nothing was cached, so the name
  // fields are still unknown.
  EXPECT_FALSE(CCTIDatagate::GetNameFields(L"CONTACT"));
  const auto complete = CCTIDatagate::QueryObjectInfo(session.Get(), L"Contact");
  EXPECT_EQ(complete->size(), crm_->Describe(L"Contact")->fields.size());
  // Contact also has a field called Name, yet its name fields are the two parts, whereas Account
  // has just Name.
  EXPECT_EQ(CCTIDatagate::GetNameFields(L"CONTACT"), (CTIStringList{L"FirstName", L"LastName"}));
  // One for ACCOUNT and two for CONTACT: the broken description and the complete one.
  EXPECT_EQ(Calls({L"NewRecord"}).size(), 3u);

  // The descriptions are reached through static methods, but a reset of the datagate drops them
  // together with the user and the layouts.
  Datagate().Reset();
  EXPECT_FALSE(CCTIDatagate::GetNameFields(L"ACCOUNT"));
  EXPECT_EQ(Datagate().GetUserId(), L"");
  EXPECT_TRUE(Datagate().GetLayout(kLayoutInbound).empty());
  EXPECT_TRUE(Logged(L"CCTIDatagate::Reset: Clearing all cached info."));
}

TEST_F(DatagateTest, PersonAccountsFollowTheContactDescription) {
  EXPECT_FALSE(CCTIDatagate::HasPersonAccounts());
  // The field has to exist before Contact is described, because a complete description is cached
  // and a later addition would go unseen.
  crm_->AddField(L"Contact", {L"IsPersonAccount", L"Is Person Account", kFieldBoolean, false});
  DeskKitSession session = Datagate().CreateSession(kInstance, sid_);
  CCTIDatagate::QueryObjectInfo(session.Get(), L"Contact");
  EXPECT_TRUE(CCTIDatagate::HasPersonAccounts());
  CTIFieldLayout layout;
  Datagate().AddFieldToMap(layout, L"contact", L"Phone");
  // The layout's own fields come first, then the name fields, then Id, and IsPersonAccount last
  // because the description contains it.
  EXPECT_EQ(CCTIDatagate::BuildFieldList(layout, L"Contact"), L"Phone,FirstName,LastName,Id,IsPersonAccount");
  // Lead has no entry in the layout, so the result is empty instead of a list with just the name
  // fields and Id.
  EXPECT_EQ(CCTIDatagate::BuildFieldList(layout, L"Lead"), L"");
  EXPECT_TRUE(Logged(L"CCTIDatagate::AddFieldToMap: Added object CONTACT, field Phone to map."));
}

TEST_F(DatagateTest, FieldsAndValuesOfRecords) {
  crm_->AddRecord(L"TaskStatus", {{L"MasterLabel", L"Done"}, {L"IsClosed", L"true"}});
  DeskKitSession session = Datagate().CreateSession(kInstance, sid_);
  EXPECT_EQ(CCTIDatagate::GetValueFromQuery(session.Get(), L"Select MasterLabel, IsClosed From TaskStatus", L"IsClosed"),
            L"true");
  EXPECT_TRUE(Logged(L"CCTIDatagate::GetValueFromQuery: Got value from query: IsClosed: true"));
  // The query succeeds but did not select the field. The caller gets the same empty text as for
  // the failing query below; only the log tells more.
  EXPECT_EQ(CCTIDatagate::GetValueFromQuery(session.Get(), L"Select MasterLabel From TaskStatus", L"IsClosed"), L"");
  EXPECT_TRUE(Logged(L"CCTIDatagate::GetFieldValue: Unable to get field IsClosed."));
  EXPECT_EQ(CCTIDatagate::GetValueFromQuery(session.Get(), L"Select Nothing From TaskStatus", L"MasterLabel"), L"");

  platform::com::ComPtr<ICirlaRecord> record;
  // The record is used unchecked from here on, so the test stops if it could not be made.
  ASSERT_EQ(session->NewRecord(platform::com::BStr(L"Task").Get(), &record), S_OK);
  CCTIDatagate::SetFieldValue(record.Get(), L"Subject", L"Call 1");
  EXPECT_EQ(CCTIDatagate::GetFieldValue(session.Get(), record.Get(), L"Subject"), L"Call 1");
  // This form takes the field name as a variant and must reach the same fields as the plain text
  // form.
  CCTIDatagate::SetFieldVariant(record.Get(), platform::com::Variant(L"Status").Get(), L"Completed");
  EXPECT_EQ(CCTIDatagate::GetFieldValue(session.Get(), record.Get(), L"Status"), L"Completed");
  // Setting an unknown field returns normally; the failure shows only in the log, which names the
  // object as well as the field.
  CCTIDatagate::SetFieldValue(record.Get(), L"Colour", L"red");
  EXPECT_TRUE(Logged(L"CCTIDatagate::SetFieldValue: Error setting field Colour of object Task: field does not exist."));

  crm_->InjectFault({Operation::kFieldValue, L"Subject", 0, 1});
  EXPECT_EQ(CCTIDatagate::GetFieldValue(session.Get(), record.Get(), L"Subject"), L"");
  EXPECT_TRUE(Logged(L"CCTIDatagate::GetFieldValue: Error getting field Subject: INJECTED_FAULT"));
}

TEST_F(DatagateTest, TheSubjectTemplateAndClosedStatusAreSharedTexts) {
  CCTIDatagate& datagate = Datagate();
  EXPECT_EQ(datagate.GetCallLogSubjectFormat(), L"");
  datagate.SetCallLogSubjectFormat(L"Call {0} {1}");
  datagate.SetClosedTaskStatus(L"Completed");
  EXPECT_EQ(datagate.GetCallLogSubjectFormat(), L"Call {0} {1}");
  EXPECT_EQ(datagate.GetClosedTaskStatus(), L"Completed");
  // With no save thread running, the call ends with the log entry, and the null log does no harm.
  datagate.UpsertCallLog(nullptr);
  EXPECT_TRUE(Logged(L"CCTIDatagate::UpsertCallLog: Could not save log; save thread does not exist."));
}

}  // namespace
}  // namespace cti_test
