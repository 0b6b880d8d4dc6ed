// The CRM's query language, as far as the system speaks it: a pure parser and
// evaluator, with no store, session or threads of its own.
//
// Queries:
//   Select <field>[,<field>...] From <object> [<alias>]
//     [Where <condition> [and <condition>...]]
//   <field>      name, or alias.name / object.name
//   <condition>  <field> = <literal>  |  <field> Like '<pattern>'
//   <literal>    'text' with the escapes \' \" \\ \n \r \t \b \f \% \_;
//                true, false, null, a number, a date (2024-01-31) or a
//                date-time (2024-01-31T09:30:00Z, also with .sss or +hh:mm),
//                written without quotes.
// Keywords are case-insensitive. Text compares without regard to case, record
// ids by their first 15 characters; Like takes % (any run) and _ (one
// character). Anything else (or, not, other operators, parentheses, order by,
// limit, relationship names, sub-queries) is refused with a clear error.
//
// Searches:
//   FIND {<term>} IN PHONE FIELDS RETURNING <object>[(<field>,...)][,<object>...]
// Inside the braces every character of kSearchReservedCharacters stands for
// itself only after a backslash. A record matches when one of its phone
// fields holds the term's digits: the same digits, or one digit string ending
// with the other when the shorter has at least 7 digits. An object without a
// field list returns its Id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "deskkit/crm_types.h"

namespace platform::deskkit::rql {

enum class LiteralKind { kText, kNumber, kBoolean, kNull, kDate, kDateTime };

// One character of a Like pattern; wildcard marks an unescaped % or _.
struct PatternPiece {
  wchar_t ch;
  bool wildcard;
  friend bool operator==(const PatternPiece&, const PatternPiece&) = default;
};

struct Literal {
  LiteralKind kind = LiteralKind::kText;
  // Text literals: the text with escapes resolved; others: as written.
  std::wstring text;
  // Text literals: the same text as a Like pattern.
  std::vector<PatternPiece> pattern;
};

struct FieldRef {
  std::wstring qualifier;  // alias or object name before a ".", else empty
  std::wstring name;
};

enum class Operator { kEquals, kLike };

struct Condition {
  FieldRef field;
  Operator op = Operator::kEquals;
  Literal value;
};

struct SelectStatement {
  std::vector<FieldRef> fields;
  std::wstring object;
  std::wstring alias;
  std::vector<Condition> conditions;
};

struct ReturningObject {
  std::wstring object;
  std::vector<std::wstring> fields;  // empty: the object's Id
};

struct SearchStatement {
  std::wstring term;  // escapes resolved
  std::vector<ReturningObject> returning;
};

// Both raise CrmError: kDeskKitMalformedQuery or kDeskKitMalformedSearch with
// the position (1-based) and the reason.
SelectStatement ParseSelect(std::wstring_view text);
SearchStatement ParseSearch(std::wstring_view text);

// What the evaluator reads: the objects the user may read, and their records.
class Catalogue {
 public:
  virtual ~Catalogue() = default;
  // Null when the object does not exist or the user may not read it.
  virtual const ObjectDescription* Describe(std::wstring_view object) const = 0;
  // Every record of the object, in the order of creation.
  virtual std::vector<StoredRecord> Records(const ObjectDescription& object) const = 0;
};

// Run a statement; raise CrmError when it names what does not exist or
// compares a field with a literal of the wrong kind.
ResultSet Run(const SelectStatement& statement, const Catalogue& catalogue);
ResultSet Run(const SearchStatement& statement, const Catalogue& catalogue);

// Matching rules, also used alone.
bool LikeMatches(const std::vector<PatternPiece>& pattern, std::wstring_view text);
bool PhoneMatches(std::wstring_view term, std::wstring_view phone);
// Whether the text is a bare literal of that kind.
bool IsNumberLiteral(std::wstring_view text);
bool IsDateLiteral(std::wstring_view text);
bool IsDateTimeLiteral(std::wstring_view text);

}  // namespace platform::deskkit::rql
