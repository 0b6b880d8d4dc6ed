/*
 * Tests the query language in its stages: parsing text into a statement, running the statement
 * against a catalogue, and the small matching functions on their own. Select and Matching chain
 * the first two, building a new World for each query, so no state passes between cases. Parsing
 * knows only the grammar; object names, field names and value kinds are checked when the statement
 * runs. Both stages report refusal by throwing CrmError, and the tables of bad input check its
 * number together with a piece of its text.
 */
#include "deskkit/rql.h"

#include <gtest/gtest.h>

#include <map>

namespace platform::deskkit::rql {
namespace {

// A small fixed world for the evaluator.
class World : public Catalogue {
 public:
  // The three contacts differ on purpose. Ada has a value in each field except MobilePhone,
  // O'Brien carries a quote, a percent sign, an underscore and a backslash in his names, and Alan
  // has nothing but names, which serves the checks on missing values.
  World() {
    contact_ = {L"Contact", L"Contact", L"Contacts", L"003",
                {{L"Id", L"Contact ID", kFieldId, false},
                 {L"FirstName", L"First Name", kFieldString, true},
                 {L"LastName", L"Last Name", kFieldString, true},
                 {L"Phone", L"Phone", kFieldPhone, false},
                 {L"MobilePhone", L"Mobile", kFieldPhone, false},
                 {L"AccountId", L"Account ID", kFieldReference, false},
                 {L"DoNotCall", L"Do Not Call", kFieldBoolean, false},
                 {L"Score", L"Score", kFieldNumber, false},
                 {L"Birthdate", L"Birthdate", kFieldDateTime, false}}};
    account_ = {L"Account", L"Account", L"Accounts", L"001",
                {{L"Id", L"Account ID", kFieldId, false},
                 {L"Name", L"Account Name", kFieldString, true},
                 {L"Phone", L"Phone", kFieldPhone, false}}};
    records_[L"Contact"] = {
        {L"003000000000001AAA", L"Contact",
         {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}, {L"Phone", L"(415) 555-0101"},
          {L"AccountId", L"001000000000001AAA"}, {L"DoNotCall", L"false"}, {L"Score", L"12.5"},
          {L"Birthdate", L"1815-12-10"}}},
        {L"003000000000002AAA", L"Contact",
         {{L"FirstName", L"O'Brien"}, {L"LastName", L"50% off_sale\\x"}, {L"Phone", L"+1 415 555 0102"},
          {L"MobilePhone", L"(415) 555-0101"}, {L"DoNotCall", L"true"}, {L"Score", L"3"}}},
        {L"003000000000003AAA", L"Contact", {{L"FirstName", L"Alan"}, {L"LastName", L"Turing"}}},
    };
    // The same digits as Ada's phone without the punctuation, so one search can find records of
    // both objects.
    records_[L"Account"] = {{L"001000000000001AAA", L"Account", {{L"Name", L"Northwind"}, {L"Phone", L"4155550101"}}}};
  }

  // The pointers lead into this World, so it has to live as long as they are used.
  const ObjectDescription* Describe(std::wstring_view object) const override {
    if (EqualsIgnoreCase(object, L"Contact")) return &contact_;
    if (EqualsIgnoreCase(object, L"Account")) return &account_;
    return nullptr;
  }
  std::vector<StoredRecord> Records(const ObjectDescription& object) const override {
    // at throws for a name without an entry. That cannot happen with descriptions from Describe,
    // since both have records stored under their own spelling, whatever case the query used.
    return records_.at(object.name);
  }

 private:
  ObjectDescription contact_, account_;
  std::map<std::wstring, std::vector<StoredRecord>> records_;
};

std::vector<std::wstring> FirstNames(const ResultSet& result) {
  std::vector<std::wstring> names;
  for (const ResultRecord& record : result.records) {
    for (const ResultField& field : record.fields) {
      // A selected field without a value becomes "(none)", so it stays distinct from a record that
      // did not match at all.
      if (field.description.name == L"FirstName") names.push_back(field.value.value_or(L"(none)"));
    }
  }
  return names;
}

// The temporary World lives until Run has returned, which is as long as the evaluator needs it.
ResultSet Select(const std::wstring& text) { return Run(ParseSelect(text), World()); }

// The condition is appended as it stands, so cases must bring their own quotes and escapes.
std::vector<std::wstring> Matching(const std::wstring& where) {
  return FirstNames(Select(L"Select FirstName From Contact Where " + where));
}

TEST(RqlParse, TheFormsTheSystemIssues) {
  const SelectStatement s = ParseSelect(
      L"Select KeyPath,Value From CustomSetup Where ParentId='005000000000001' and KeyPath Like 'CTI/%'");
  ASSERT_EQ(s.fields.size(), 2u);
  EXPECT_EQ(s.fields[1].name, L"Value");
  EXPECT_EQ(s.object, L"CustomSetup");
  EXPECT_TRUE(s.alias.empty());
  ASSERT_EQ(s.conditions.size(), 2u);
  EXPECT_EQ(s.conditions[0].op, Operator::kEquals);
  EXPECT_EQ(s.conditions[0].value.text, L"005000000000001");
  EXPECT_EQ(s.conditions[1].op, Operator::kLike);
  EXPECT_EQ(s.conditions[1].value.text, L"CTI/%");
  // The last piece is marked as a wildcard. The marks are kept beside the plain text because the
  // text alone cannot tell a bare percent sign from an escaped one.
  EXPECT_TRUE(s.conditions[1].value.pattern.back().wildcard);

  const SelectStatement alias = ParseSelect(L"Select c.ClientName From CustomSetupDefinition c Where KeyPath='CTI/X'");
  EXPECT_EQ(alias.alias, L"c");
  // The qualifier is split from the field name and kept as written; whether it fits the alias is
  // settled only when the query runs.
  EXPECT_EQ(alias.fields[0].qualifier, L"c");
  EXPECT_EQ(alias.fields[0].name, L"ClientName");

  // Covers keywords in mixed case, repeated blanks, a line break, and blanks at both ends.
  const SelectStatement blanks = ParseSelect(L"  select MasterLabel,  IsClosed\n FROM TaskStatus  ");
  EXPECT_EQ(blanks.fields.size(), 2u);
  EXPECT_TRUE(blanks.conditions.empty());

  // The kind of a bare literal comes from its form alone, not from the field it is compared with.
  // Keywords are normalised, so TRUE is stored as "true".
  const SelectStatement bare = ParseSelect(L"SELECT Id FROM Contact WHERE DoNotCall=TRUE AND Score=-2.5 AND "
                                           L"Birthdate=2020-02-29 AND Birthdate=2020-02-29T10:00:00.123+02:00 AND Phone=null");
  ASSERT_EQ(bare.conditions.size(), 5u);
  EXPECT_EQ(bare.conditions[0].value.kind, LiteralKind::kBoolean);
  EXPECT_EQ(bare.conditions[0].value.text, L"true");
  EXPECT_EQ(bare.conditions[1].value.kind, LiteralKind::kNumber);
  EXPECT_EQ(bare.conditions[2].value.kind, LiteralKind::kDate);
  EXPECT_EQ(bare.conditions[3].value.kind, LiteralKind::kDateTime);
  EXPECT_EQ(bare.conditions[4].value.kind, LiteralKind::kNull);
}

TEST(RqlParse, EscapesInTextLiterals) {
  struct Case {
    const wchar_t* literal;
    const wchar_t* text;
  };
  // Raw strings keep C++ from consuming the backslashes, so the parser sees them. For example
  // 'O\'Brien' reaches it with the backslash, and the escaped quote does not end the literal.
  const Case cases[] = {
      {LR"('O\'Brien')", L"O'Brien"},  {LR"('a\\b')", L"a\\b"},        {LR"('say \"hi\"')", L"say \"hi\""},
      {LR"('a\nb\tc\rd')", L"a\nb\tc\rd"}, {LR"('\b\f')", L"\b\f"},    {LR"('100\%')", L"100%"},
      {LR"('a\_b')", L"a_b"},           {LR"('')", L""},                {LR"('x' )", L"x"},
  };
  for (const Case& c : cases) {
    const SelectStatement s = ParseSelect(std::wstring(L"Select Id From Contact Where Name=") + c.literal);
    EXPECT_EQ(s.conditions[0].value.text, c.text) << c.literal;
  }
  // Escaped wildcards are literal in a pattern, bare ones are not.
  const SelectStatement s = ParseSelect(LR"(Select Id From Contact Where Name Like '%\%_\_')");
  // After unescaping, the four characters are %, %, _ and _, so the flag is the sole difference
  // between a wildcard and a literal.
  const std::vector<PatternPiece> expected = {{L'%', true}, {L'%', false}, {L'_', true}, {L'_', false}};
  EXPECT_EQ(s.conditions[0].value.pattern, expected);
}

TEST(RqlParse, AnythingElseIsRefusedClearly) {
  struct Case {
    const wchar_t* query;
    const wchar_t* reason;  // part of the error text
  };
  // Positions in the messages count from one: "Select Id From Contact " has 23 characters, so
  // Order stands at 24. One word after the object is taken as an alias, which is why "c d" fails
  // at d with a demand for Where. A backslash at the very end leaves the literal open instead of
  // reading past the text.
  const Case cases[] = {
      {L"", L"starts with Select"},
      {L"Update Contact Set Name='x'", L"starts with Select"},
      {L"Select From Contact", L"no field selected"},
      {L"Select * From Contact", L"instead of \"*\""},
      {L"Select Id, From Contact", L"expected a field name"},
      {L"Select Id Name From Contact", L"expected \",\" or From"},
      {L"Select Id From", L"expected an object name"},
      {L"Select Id From Contact Where", L"expected a field name"},
      {L"Select Id From Contact Where Name='a' or Name='b'", L"\"or\" at position 39 is not supported"},
      {L"Select Id From Contact Where Name='a' and", L"expected a field name"},
      {L"Select Id From Contact Where Name!='a'", L"operator \"!=\""},
      {L"Select Id From Contact Where Name<'a'", L"operator \"<\""},
      {L"Select Id From Contact Where Name In ('a')", L"operator \"In\""},
      {L"Select Id From Contact Where (Name='a')", L"parentheses"},
      {L"Select Id From Contact Where Not Name='a'", L"\"not\""},
      {L"Select Id From Contact Where Name=abc", L"is no literal"},
      {L"Select Id From Contact Where Name=\"abc\"", L"single quotes"},
      {L"Select Id From Contact Where Name='abc", L"not closed"},
      {L"Select Id From Contact Where Name='ab\\", L"not closed"},
      {L"Select Id From Contact Where Name='a\\qb'", L"invalid escape sequence \\q"},
      {L"Select Id From Contact Where Name Like 12", L"Like needs a text"},
      {L"Select Id From Contact Order By Name", L"\"Order\" at position 24 is not supported"},
      {L"Select Id From Contact c Limit 5", L"\"Limit\""},
      {L"Select Id From Contact Where Name='a' Limit 5", L"\"Limit\""},
      {L"Select Id From Contact c d", L"expected Where"},
      {L"Select Account.Owner.Name From Contact", L"relationship names"},
      {L"Select Id From Contact Where Name='a' Name='b'", L"expected and"},
      {L"Select (Select Id From Task) From Contact", L"sub-queries"},
      {L"Select Id From Contact Where Birthdate=2020-13-01", L"is no literal"},
  };
  for (const Case& c : cases) {
    try {
      ParseSelect(c.query);
      // Reports a query that was wrongly accepted; otherwise the loop would move on without a
      // sign.
      ADD_FAILURE() << "accepted: " << testing::PrintToString(std::wstring(c.query));
    } catch (const CrmError& e) {
      EXPECT_EQ(e.Number(), kDeskKitMalformedQuery) << e.what();
      // rfind with start position 0 can match nowhere but at the beginning, so this tests for the
      // prefix.
      EXPECT_EQ(e.Text().rfind(L"MALFORMED_QUERY: ", 0), 0u) << e.what();
      EXPECT_NE(e.Text().find(c.reason), std::wstring::npos) << e.what();
    }
  }
}

TEST(RqlRun, MatchingByFieldKind) {
  struct Case {
    const wchar_t* where;
    std::vector<std::wstring> first_names;
  };
  // C++ halves the backslashes first: four in the source reach the parser as two and stand for one
  // in the value. Numbers compare by value, so 12.50 finds the stored 12.5. In the last row the
  // escaped quotes stay inside the literal, so the text after them is data and not a second
  // condition.
  const Case cases[] = {
      {L"LastName='lovelace'", {L"Ada"}},                       // text: case does not matter
      {L"FirstName='O\\'Brien'", {L"O'Brien"}},
      {L"LastName='50% off_sale\\\\x'", {L"O'Brien"}},           // = takes % and _ literally
      {L"LastName='50_ off%'", {}},
      {L"Id='003000000000001'", {L"Ada"}},                      // ids: the first 15 characters
      {L"Id='003000000000001XYZ'", {L"Ada"}},
      {L"Id='003000000000001aaa'", {L"Ada"}},
      {L"AccountId='001000000000001'", {L"Ada"}},
      {L"DoNotCall=true", {L"O'Brien"}},
      {L"DoNotCall=false", {L"Ada", L"Alan"}},                  // no value counts as false
      {L"Score=3", {L"O'Brien"}},
      {L"Score=12.50", {L"Ada"}},
      {L"Birthdate=1815-12-10", {L"Ada"}},
      {L"Phone=null", {L"Alan"}},
      {L"MobilePhone='(415) 555-0101' and DoNotCall=true", {L"O'Brien"}},
      {L"LastName Like 'l%'", {L"Ada"}},
      {L"LastName Like '%\\% off\\_%'", {L"O'Brien"}},
      {L"LastName Like '_uring'", {L"Alan"}},
      {L"LastName Like 'T%g' and FirstName Like '%'", {L"Alan"}},
      {L"LastName Like 'Tur'", {}},
      // An attempt to widen the query through the value only searches for it.
      {L"LastName='x\\' or LastName Like \\'%'", {}},
  };
  // The expected names are in the order World stores the contacts, so this also checks that
  // filtering keeps the order.
  for (const Case& c : cases) EXPECT_EQ(Matching(c.where), c.first_names) << testing::PrintToString(std::wstring(c.where));
}

TEST(RqlRun, ResultsCarryTheSelectedFieldsInOrder) {
  // Three ways to name a field: by alias, bare, and by the object's name in another case. The last
  // still works although an alias is given.
  const ResultSet result = Select(L"select c.LastName, Id, contact.Phone from Contact c where FirstName='Ada'");
  ASSERT_EQ(result.records.size(), 1u);
  const ResultRecord& record = result.records[0];
  EXPECT_EQ(record.object, L"Contact");
  EXPECT_EQ(record.object_plural_label, L"Contacts");
  ASSERT_EQ(record.fields.size(), 3u);
  EXPECT_EQ(record.fields[0].description.name, L"LastName");
  EXPECT_TRUE(record.fields[0].description.name_field);
  // World has no Id among its stored values, so the evaluator must take it from the record's own
  // id.
  EXPECT_EQ(record.fields[1].value, L"003000000000001AAA");
  EXPECT_EQ(record.fields[2].description.type, kFieldPhone);
  EXPECT_EQ(record.fields[2].value, L"(415) 555-0101");

  const ResultSet none = Select(L"Select Phone From Contact Where FirstName='Alan'");
  ASSERT_EQ(none.records.size(), 1u);
  // A missing value keeps its place in the record and has no content, so callers can still index
  // by the Select list.
  EXPECT_FALSE(none.records[0].fields[0].value.has_value());
}

TEST(RqlRun, WrongNamesAndKindsAreErrors) {
  struct Case {
    const wchar_t* query;
    LONG error;
    const wchar_t* text;
  };
  // Most of these parse and fail when run, since it takes the catalogue to know the names and
  // field types. The repeated id shows that duplicates are found regardless of case. A doubled
  // quote is no escape: the second one closes 'abc' and the stray one after it makes the query
  // malformed.
  const Case cases[] = {
      {L"Select Id From Lead", kDeskKitInvalidType, L"INVALID_TYPE: sObject type 'Lead' is not supported."},
      {L"Select Nickname From Contact", kDeskKitInvalidField, L"INVALID_FIELD: No such column 'Nickname' on entity 'Contact'."},
      {L"Select Id From Contact Where Nickname='x'", kDeskKitInvalidField, L"No such column 'Nickname'"},
      {L"Select x.Id From Contact c", kDeskKitInvalidField, L"relationship 'x'"},
      {L"Select Id, id From Contact", kDeskKitMalformedQuery, L"duplicate field selected: id"},
      {L"Select Id From Contact Where DoNotCall='true'", kDeskKitInvalidFieldValue, L"must be true or false"},
      {L"Select Id From Contact Where Score='3'", kDeskKitInvalidFieldValue, L"must be a number"},
      {L"Select Id From Contact Where Birthdate='2020-01-01'", kDeskKitInvalidFieldValue, L"a date or date-time"},
      {L"Select Id From Contact Where Phone=5551234", kDeskKitInvalidFieldValue, L"a text in single quotes"},
      {L"Select Id From Contact Where DoNotCall=1", kDeskKitInvalidFieldValue, L"must be true or false"},
      {L"Select Id From Contact Where Id='003x'", kDeskKitInvalidId, L"invalid ID field: 003x"},
      {L"Select Id From Contact Where AccountId='abc'' or Id=''", kDeskKitMalformedQuery, L""},
      {L"Select Id From Contact Where Score Like '3%'", kDeskKitInvalidFieldValue, L"Like cannot be used"},
      {L"Select Id From Contact Where Id Like '003%'", kDeskKitInvalidFieldValue, L"Like cannot be used"},
  };
  for (const Case& c : cases) {
    try {
      Select(c.query);
      ADD_FAILURE() << "accepted: " << testing::PrintToString(std::wstring(c.query));
    } catch (const CrmError& e) {
      EXPECT_EQ(e.Number(), c.error) << e.what();
      EXPECT_NE(e.Text().find(c.text), std::wstring::npos) << e.what();
    }
  }
}

TEST(RqlSearch, ParsesEscapedTermsAndTheReturningList) {
  const SearchStatement s = ParseSearch(
      LR"(FIND {\+1 \(415\) 555\-0101} IN PHONE FIELDS RETURNING ACCOUNT(Name,Id),CONTACT(Phone,FirstName,LastName,Id))");
  EXPECT_EQ(s.term, L"+1 (415) 555-0101");
  ASSERT_EQ(s.returning.size(), 2u);
  // The object keeps the spelling of the statement; the parser does not resolve it against a
  // catalogue.
  EXPECT_EQ(s.returning[0].object, L"ACCOUNT");
  EXPECT_EQ(s.returning[1].fields, (std::vector<std::wstring>{L"Phone", L"FirstName", L"LastName", L"Id"}));

  // Every reserved character stands for itself after a backslash.
  std::wstring escaped;
  // Puts a backslash before each reserved character. Parsing must then give back exactly the
  // original list, with nothing dropped or left escaped.
  for (const wchar_t* c = kSearchReservedCharacters; *c; ++c) escaped += std::wstring(L"\\") + *c;
  const SearchStatement all = ParseSearch(L"find {" + escaped + L"} in phone fields returning Contact");
  EXPECT_EQ(all.term, kSearchReservedCharacters);
  // Without parentheses the field list is empty, which the evaluator answers with the id alone.
  // Empty parentheses are refused instead, as the table in the next test shows.
  EXPECT_TRUE(all.returning[0].fields.empty());
}

TEST(RqlSearch, AnythingElseIsRefusedClearly) {
  struct Case {
    std::wstring search;
    const wchar_t* reason;
  };
  std::vector<Case> cases = {
      {L"SEARCH {1} IN PHONE FIELDS RETURNING Contact", L"starts with FIND"},
      {L"FIND 4155550101 IN PHONE FIELDS RETURNING Contact", L"in braces"},
      {L"FIND {4155550101 IN PHONE FIELDS RETURNING Contact", L"not closed"},
      {L"FIND {} IN PHONE FIELDS RETURNING Contact", L"empty"},
      {L"FIND {  } IN PHONE FIELDS RETURNING Contact", L"empty"},
      {L"FIND {a\\b} IN PHONE FIELDS RETURNING Contact", L"invalid escape"},
      {L"FIND {1} IN ALL FIELDS RETURNING Contact", L"only IN PHONE FIELDS"},
      {L"FIND {1} PHONE FIELDS RETURNING Contact", L"expected IN"},
      {L"FIND {1} IN PHONE FIELDS RETURNING ", L"at least one object"},
      {L"FIND {1} IN PHONE FIELDS RETURNING Contact()", L"expected a field name"},
      {L"FIND {1} IN PHONE FIELDS RETURNING Contact(Id Where Name='x')", L"WHERE"},
      {L"FIND {1} IN PHONE FIELDS RETURNING Contact(Id),", L"expected an object name"},
      {L"FIND {1} IN PHONE FIELDS RETURNING Contact(Id) LIMIT 5", L"\"LIMIT\""},
      {L"FIND {1} IN PHONE FIELDS RETURNING Contact(Id) Account", L"expected \",\""},
  };
  // An unescaped reserved character ends nothing and changes nothing: it is refused.
  for (const wchar_t* c = kSearchReservedCharacters; *c; ++c) {
    // These two have a meaning of their own and fail with other messages. A bare } closes the term
    // early, so "2}" stands where IN is expected, and a backslash turns the following 2 into an
    // invalid escape.
    if (*c == L'}' || *c == L'\\') continue;
    cases.push_back({std::wstring(L"FIND {1") + *c + L"2} IN PHONE FIELDS RETURNING Contact", L"must be escaped"});
  }
  for (const Case& c : cases) {
    try {
      ParseSearch(c.search);
      ADD_FAILURE() << "accepted: " << testing::PrintToString(c.search);
    } catch (const CrmError& e) {
      EXPECT_EQ(e.Number(), kDeskKitMalformedSearch) << e.what();
      EXPECT_NE(e.Text().find(c.reason), std::wstring::npos) << e.what();
    }
  }
}

TEST(RqlSearch, FindsRecordsByTheirPhoneFields) {
  // The qualified name is needed inside a test body: the test's base class has a member called
  // Run, which would hide the function. Records come grouped in the order of the returning list,
  // so the account is first.
  const ResultSet result = rql::Run(
      ParseSearch(LR"(FIND {\(415\) 555\-0101} IN PHONE FIELDS RETURNING Account(Name),Contact(FirstName,Id))"), World());
  ASSERT_EQ(result.records.size(), 3u);  // the account, Ada's phone, O'Brien's mobile
  EXPECT_EQ(result.records[0].object, L"Account");
  EXPECT_EQ(result.records[0].fields[0].value, L"Northwind");
  EXPECT_EQ(FirstNames(result), (std::vector<std::wstring>{L"Ada", L"O'Brien"}));

  // The stored number is +1 415 555 0102, so the match has to bridge the country code.
  const ResultSet ids = rql::Run(ParseSearch(L"FIND {4155550102} IN PHONE FIELDS RETURNING Contact"), World());
  ASSERT_EQ(ids.records.size(), 1u);
  ASSERT_EQ(ids.records[0].fields.size(), 1u);
  EXPECT_EQ(ids.records[0].fields[0].value, L"003000000000002AAA");

  // The three refusals are an unknown object, an unknown field, and one object listed twice in
  // different case.
  EXPECT_THROW(rql::Run(ParseSearch(L"FIND {1} IN PHONE FIELDS RETURNING Lead(Id)"), World()), CrmError);
  EXPECT_THROW(rql::Run(ParseSearch(L"FIND {1} IN PHONE FIELDS RETURNING Contact(Fax)"), World()), CrmError);
  EXPECT_THROW(rql::Run(ParseSearch(L"FIND {1} IN PHONE FIELDS RETURNING Contact,contact"), World()), CrmError);
}

TEST(RqlMatching, PhoneNumbers) {
  struct Case {
    const wchar_t* term;
    const wchar_t* phone;
    bool match;
  };
  // The rows fit one rule: numbers are reduced to digits and match when equal, or when the shorter
  // has at least seven digits and ends the longer. So 14155550101 matches 4155550101, while 550101
  // has just six digits and fails, as does 2001 against 12001.
  const Case cases[] = {
      {L"4155550101", L"(415) 555-0101", true},
      {L"+1 415 555 0101", L"(415) 555-0101", true},   // a country code on one side
      {L"5550101", L"(415) 555-0101", true},           // seven digits are enough
      {L"550101", L"(415) 555-0101", false},
      {L"0101", L"0101", true},                        // short numbers only when equal
      {L"2001", L"12001", false},
      {L"4155550102", L"(415) 555-0101", false},
      {L"abc", L"abc", false},                         // no digits, no match
      {L"4155550101", L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PhoneMatches(c.term, c.phone), c.match) << c.term << L" / " << c.phone;
}

TEST(RqlMatching, LikePatterns) {
  // Marks every % and _ as a wildcard and knows no escapes. The checks for a literal percent sign
  // therefore spell out their pieces by hand.
  auto pattern = [](const std::wstring& text) {
    std::vector<PatternPiece> pieces;
    for (wchar_t c : text) pieces.push_back({c, c == L'%' || c == L'_'});
    return pieces;
  };
  EXPECT_TRUE(LikeMatches(pattern(L"CTI/%"), L"CTI/PASSWORD"));
  // Shows that the percent sign may stand for nothing, and that letters match in either case.
  EXPECT_TRUE(LikeMatches(pattern(L"cti/%"), L"CTI/"));
  EXPECT_FALSE(LikeMatches(pattern(L"CTI/%"), L"XCTI/PASSWORD"));
  EXPECT_TRUE(LikeMatches(pattern(L"%a%b%"), L"xxaxxbxx"));
  // The pattern must cover the text to its end. After the last b there is still "xx", which
  // nothing in the pattern takes up; the final % in the check above does.
  EXPECT_FALSE(LikeMatches(pattern(L"%a%b"), L"xxaxxbxx"));
  EXPECT_TRUE(LikeMatches(pattern(L"a%%b"), L"ab"));
  EXPECT_TRUE(LikeMatches(pattern(L"_"), L"x"));
  EXPECT_FALSE(LikeMatches(pattern(L"_"), L""));
  EXPECT_TRUE(LikeMatches(pattern(L""), L""));
  EXPECT_FALSE(LikeMatches({{L'%', false}}, L"x"));
  EXPECT_TRUE(LikeMatches({{L'%', false}}, L"%"));
}

TEST(RqlMatching, BareLiterals) {
  EXPECT_TRUE(IsNumberLiteral(L"12"));
  EXPECT_TRUE(IsNumberLiteral(L"-12.50"));
  EXPECT_TRUE(IsNumberLiteral(L"+0"));
  // A decimal point needs digits on both sides, and exponents, commas and hexadecimal forms are
  // refused.
  for (const wchar_t* text : {L"", L"-", L"1.", L".5", L"1e5", L"1,5", L"0x10", L"12a"}) EXPECT_FALSE(IsNumberLiteral(text)) << text;
  EXPECT_TRUE(IsDateLiteral(L"2024-01-31"));
  // Digit counts are fixed at four, two and two, with months from 01 to 12 and days from 01 to 31.
  for (const wchar_t* text : {L"2024-1-31", L"2024-00-10", L"2024-13-10", L"2024-01-32", L"2024-01-00", L"24-01-01"}) {
    EXPECT_FALSE(IsDateLiteral(text)) << text;
  }
  // A time zone is required, either Z or an offset with a colon, and a fraction of a second may be
  // given.
  for (const wchar_t* text : {L"2024-01-31T09:30:00Z", L"2024-01-31T09:30:00.5Z", L"2024-01-31T23:59:59-05:00"}) {
    EXPECT_TRUE(IsDateTimeLiteral(text)) << text;
  }
  // In turn these fail for a missing zone, hour 24, a blank in place of the T, a fourth fraction
  // digit, and an offset without its colon.
  for (const wchar_t* text : {L"2024-01-31T09:30:00", L"2024-01-31T24:00:00Z", L"2024-01-31 09:30:00Z",
                              L"2024-01-31T09:30:00.1234Z", L"2024-01-31T09:30:00+0500"}) {
    EXPECT_FALSE(IsDateTimeLiteral(text)) << text;
  }
}

}  // namespace
}  // namespace platform::deskkit::rql
