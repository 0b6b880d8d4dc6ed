/*
 * Checks the functions that turn outside text into the text of CRM statements: quoting, escaping,
 * field lists and whole queries. Some tests compare the built text with an exact string. Others
 * hand it to the CRM's own parser and require the original text back, so an escape that looks
 * right but reads differently still fails. The texts for these round trips come from one shared
 * list, which both the quoted literals and the search terms must survive. The tests call plain
 * functions and need neither a session nor stored records.
 */
#include "callpane/framework/datagate_queries.h"

#include <gtest/gtest.h>

#include "deskkit/deskkit.h"
#include "deskkit/rql.h"

namespace {

namespace rql = platform::deskkit::rql;

// Texts that outside input may hold: every reserved character of both
// languages, quotes, braces, wildcards and attempts to widen a query.
std::vector<std::wstring> HostileTexts() {
  // The lone quote and backslash pairs are here in both orders, because an escape that handles
  // only one of the two characters breaks on one order and passes on the other.
  std::vector<std::wstring> texts = {
      L"",
      L"O'Brien",
      L"back\\slash",
      L"\\'",
      L"'\\",
      L"x' or Name Like '%",
      L"x\\' or Id!='",
      L"} IN ALL FIELDS RETURNING User(Id",
      L"{4155550100}",
      L"+1 (415) 555-0100",
      L"50% off_now",
      L"line\nbreak\ttab",
      L"\u00e9t\u00e9 \u4e2d\u6587",
  };
  std::wstring all = platform::deskkit::kSearchReservedCharacters;
  // The reserved characters go in once as a run and then one by one: the run shows that neighbours
  // do not disturb each other, the single ones tell which character failed.
  texts.push_back(all);
  for (wchar_t c : all) texts.push_back(std::wstring(1, c));
  return texts;
}

// The backslash has to be doubled as well as the quote. If only the quote were escaped, the value
// \' would become \\', which reads as one backslash followed by the closing quote.
TEST(DatagateQueries, QuotedLiteralsEscapeBackslashAndQuote) {
  struct Case {
    const wchar_t* value;
    const wchar_t* quoted;
  };
  // Percent signs and braces stay as they are: inside a quoted literal only the backslash and the
  // quote are changed.
  const Case cases[] = {
      {L"", L"''"},
      {L"0035g00000Ad001", L"'0035g00000Ad001'"},
      {L"O'Brien", L"'O\\'Brien'"},
      {L"a\\b", L"'a\\\\b'"},
      {L"\\'", L"'\\\\\\''"},
      {L"x' or Name Like '%", L"'x\\' or Name Like \\'%'"},
      {L"100% {braces}", L"'100% {braces}'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteQueryLiteral(c.value), c.quoted) << c.value;
}

// The CRM reads every quoted literal back as exactly the text that was quoted.
TEST(DatagateQueries, TheCrmReadsQuotedLiteralsAsTheText) {
  for (const std::wstring& text : HostileTexts()) {
    // The second condition is a tripwire: a literal that ended too early or ran on past its quote
    // would spoil the count of two.
    const rql::SelectStatement statement =
        rql::ParseSelect(L"Select Id From Contact Where Name=" + QuoteQueryLiteral(text) + L" and Phone='1'");
    ASSERT_EQ(statement.conditions.size(), 2u) << text;
    EXPECT_EQ(statement.conditions[0].value.text, text);
  }
}

TEST(DatagateQueries, SearchTermsEscapeEveryReservedCharacter) {
  EXPECT_EQ(EscapeSearchTerm(L"+1 (415) 555-0100"), L"\\+1 \\(415\\) 555\\-0100");
  // Not all punctuation is reserved: the hash, dot, slash, at sign, percent sign and blanks pass
  // through without a backslash.
  EXPECT_EQ(EscapeSearchTerm(L"4155550100 #22 x.y/z@w %"), L"4155550100 #22 x.y/z@w %");
  for (const wchar_t* c = platform::deskkit::kSearchReservedCharacters; *c; ++c) {
    EXPECT_EQ(EscapeSearchTerm(std::wstring(1, *c)), std::wstring(L"\\") + *c) << std::wstring(1, *c);
  }
}

// The CRM reads every search term back as exactly the number searched for.
TEST(DatagateQueries, TheCrmReadsSearchTermsAsTheNumber) {
  for (const std::wstring& text : HostileTexts()) {
    if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) continue;  // an empty term is the CRM's error
    // Two objects are asked for so that the one after the term can be checked too: a brace that
    // closed the term early would damage the RETURNING list.
    const rql::SearchStatement statement =
        rql::ParseSearch(BuildAniQuery(text, {{L"CONTACT", L"Name,Id"}, {L"LEAD", L"Name,Id"}}));
    EXPECT_EQ(statement.term, text);
    ASSERT_EQ(statement.returning.size(), 2u) << text;
    EXPECT_EQ(statement.returning[1].object, L"LEAD");
  }
}

// These values go into a statement without quotes, so the whole value must have the form of its
// type. A good start is not enough: 12 or Name='' begins with a number and is refused.
TEST(DatagateQueries, PlainLiteralsOfEachKind) {
  struct Case {
    LONG type;
    const wchar_t* value;
    bool plain;
  };
  // A date stands alone or comes with a full time, seconds and zone included; 2024-01-31T09:30 has
  // neither and is refused. Strings are never plain, whatever they hold.
  const Case cases[] = {
      {kCrmBooleanField, L"true", true},
      {kCrmBooleanField, L"FALSE", true},
      {kCrmBooleanField, L"1", false},
      {kCrmBooleanField, L"true or Id!=null", false},
      {kCrmNumberField, L"42", true},
      {kCrmNumberField, L"-12.50", true},
      {kCrmNumberField, L"1e9", false},
      {kCrmNumberField, L"12 or Name=''", false},
      {kCrmNumberField, L"", false},
      {kCrmDateTimeField, L"2024-01-31", true},
      {kCrmDateTimeField, L"2024-01-31T09:30:00Z", true},
      {kCrmDateTimeField, L"2024-01-31T09:30:00.250+02:00", true},
      {kCrmDateTimeField, L"01/31/2024", false},
      {kCrmDateTimeField, L"2024-01-31T09:30", false},
      {kCrmDateTimeField, L"2024-01-31 or Id!=null", false},
      {kFieldString, L"anything", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainLiteral(c.type, c.value), c.plain) << c.type << L" " << c.value;
  EXPECT_TRUE(IsNonQuotedType(3));
  EXPECT_TRUE(IsNonQuotedType(7));
  EXPECT_TRUE(IsNonQuotedType(14));
  EXPECT_FALSE(IsNonQuotedType(kFieldPhone));
}

// Type 0 is quoted like text. For an unquoted type a value of the wrong form gives no condition at
// all, rather than a quoted or repaired one.
TEST(DatagateQueries, Conditions) {
  EXPECT_EQ(BuildCondition(L"CaseNumber", L"00001001", 0), L"CaseNumber='00001001'");
  EXPECT_EQ(BuildCondition(L"Subject", L"it's", 0), L"Subject='it\\'s'");
  EXPECT_EQ(BuildCondition(L"IsEscalated", L"true", kCrmBooleanField), L"IsEscalated=true");
  EXPECT_EQ(BuildCondition(L"Amount", L"12.5", kCrmNumberField), L"Amount=12.5");
  EXPECT_EQ(BuildCondition(L"Amount", L"12' or ''='", kCrmNumberField), std::nullopt);
  EXPECT_EQ(BuildCondition(L"IsEscalated", L"yes", kCrmBooleanField), std::nullopt);
}

// Layout fields keep their order, Name gives way to the object's name fields, and Id closes the
// list. The last argument adds IsPersonAccount, but for CONTACT only.
TEST(DatagateQueries, FieldLists) {
  const CTIStringList contact_layout = {L"Phone", L"Name"};
  const CTIStringList contact_names = {L"FirstName", L"LastName"};
  EXPECT_EQ(BuildFieldList(&contact_layout, L"CONTACT", &contact_names, false), L"Phone,FirstName,LastName,Id");
  EXPECT_EQ(BuildFieldList(&contact_layout, L"CONTACT", &contact_names, true),
            L"Phone,FirstName,LastName,Id,IsPersonAccount");
  EXPECT_EQ(BuildFieldList(&contact_layout, L"LEAD", &contact_names, true), L"Phone,FirstName,LastName,Id");
  // No layout for the object gives an empty string, while an empty layout, as in the last case
  // below, still gives Name,Id.
  EXPECT_EQ(BuildFieldList(nullptr, L"CONTACT", &contact_names, true), L"");

  // A name field already in the layout keeps its place and is not repeated; an Id in the layout
  // moves to the end.
  const CTIStringList layout_with_name_field = {L"FirstName", L"Id", L"Phone"};
  EXPECT_EQ(BuildFieldList(&layout_with_name_field, L"CONTACT", &contact_names, false), L"FirstName,Phone,LastName,Id");

  const CTIStringList account_layout = {L"Name", L"Phone"};
  const CTIStringList only_name = {L"Name"};
  // When Name is among the name fields it stands alone: CaseNumber is dropped here. A null list
  // counts as Name too.
  const CTIStringList name_among = {L"CaseNumber", L"Name"};
  const CTIStringList empty;
  EXPECT_EQ(BuildFieldList(&account_layout, L"ACCOUNT", &only_name, false), L"Phone,Name,Id");
  EXPECT_EQ(BuildFieldList(&account_layout, L"ACCOUNT", &name_among, false), L"Phone,Name,Id");
  EXPECT_EQ(BuildFieldList(&account_layout, L"ACCOUNT", nullptr, false), L"Phone,Name,Id");
  EXPECT_EQ(BuildFieldList(&empty, L"ACCOUNT", nullptr, false), L"Name,Id");
}

TEST(DatagateQueries, SearchAndLogQueries) {
  EXPECT_EQ(BuildAniQuery(L"4155550100", {{L"ACCOUNT", L"Phone,Name,Id"}, {L"CONTACT", L"Phone,FirstName,LastName,Id"}}),
            L"FIND {4155550100} IN PHONE FIELDS RETURNING ACCOUNT(Phone,Name,Id),CONTACT(Phone,FirstName,LastName,Id)");
  // Without objects the statement is still built, with nothing after RETURNING; refusing it is
  // left to the CRM.
  EXPECT_EQ(BuildAniQuery(L"4155550100", {}), L"FIND {4155550100} IN PHONE FIELDS RETURNING ");
  EXPECT_EQ(BuildLogQuery(L"Name,Id", L"ACCOUNT", L"0015g00000Nw001"),
            L"Select Name,Id From ACCOUNT Where Id='0015g00000Nw001'");
  EXPECT_EQ(BuildLogQuery(L"Name,Id", L"ACCOUNT", L"x' or Id!='"), L"Select Name,Id From ACCOUNT Where Id='x\\' or Id!=\\''");
}

}  // namespace
