/*
 * Turns the text of a Select query or a FIND search into a statement object, then runs that
 * statement against the object descriptions and stored records of a catalogue. The lexer cuts the
 * text into tokens, the parsers consume them strictly left to right with no way back, and the
 * first problem is thrown as a CrmError that names a 1-based position. Running comes second:
 * object and field names are resolved, literals are checked against field types, and then the
 * records are read and filtered. The matching and literal tests at the end serve both stages, for
 * instance to classify a bare word while parsing and to compare a stored number while running. No
 * state outlives a call.
 */
#include "deskkit/rql.h"

#include <cstdlib>
#include <cwctype>
#include <optional>

namespace platform::deskkit::rql {
namespace {

// ---------------------------------------------------------------- lexing

enum class TokenKind { kWord, kString, kComma, kLParen, kRParen, kEquals, kOperator, kOther, kEnd };

// One lexical unit. A default-constructed token is the end marker, which is what the lexer returns
// once the text runs out.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::wstring text;  // words and operators as written; strings resolved
  // Filled for strings only, with one piece per character of text. It keeps what text alone loses:
  // whether a % or _ was written bare (a wildcard) or escaped (an ordinary character).
  std::vector<PatternPiece> pattern;
  size_t position = 0;  // 1-based
};

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// The set is wide so that signed numbers, dates, date-times and qualified names each arrive as one
// word: -5, 2024-03-05T09:30:00Z and c.Name are single tokens. Whoever receives the word must
// therefore check its shape, with IsIdentifier or the literal tests.
bool IsWordChar(wchar_t c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == L'_' || c == L'.' || c == L':' || c == L'+' || c == L'-';
}
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring At(size_t position) { return L" at position " + std::to_wstring(position); }

// Reads tokens on demand from a view of the text. The view and the code string are not copied, so
// both must outlive the lexer; tokens own their text and may be kept.
class Lexer {
 public:
  // offset: position of text[0] in the whole statement, 0-based.
  Lexer(std::wstring_view text, size_t offset, LONG error, const wchar_t* code)
      : text_(text), offset_(offset), error_(error), code_(code) {}

  // Throws with the error number and code of the statement kind being parsed. The parsers rely on
  // it not returning: they carry on after a call to it as if the check had passed.
  [[noreturn]] void Fail(const std::wstring& reason) const {
    throw CrmError(error_, std::wstring(code_) + L": " + reason);
  }

  // There is no push-back, so a token read too far has to be handed on by the caller. At the end
  // of the text each further call gives another end token, positioned one past the last character.
  Token Next() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    Token t;
    t.position = offset_ + pos_ + 1;
    if (pos_ >= text_.size()) return t;
    const wchar_t c = text_[pos_];
    if (IsWordChar(c)) {
      const size_t start = pos_;
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
      t.kind = TokenKind::kWord;
      t.text = std::wstring(text_.substr(start, pos_ - start));
      return t;
    }
    // Steps over the character before the switch, so ReadString starts just after the opening
    // quote and the operator case looks at the following character.
    ++pos_;
    switch (c) {
      case L',': t.kind = TokenKind::kComma; return t;
      case L'(': t.kind = TokenKind::kLParen; return t;
      case L')': t.kind = TokenKind::kRParen; return t;
      case L'=': t.kind = TokenKind::kEquals; t.text = L"="; return t;
      case L'\'': ReadString(&t); return t;
      case L'"': Fail(L"text literals are written in single quotes" + At(t.position));
      case L'!': case L'<': case L'>':
        t.kind = TokenKind::kOperator;
        t.text = c;
        // Joins !=, <=, >= and <> into one token. None of them is supported, but the error message
        // can then show the operator whole.
        if (pos_ < text_.size() && (text_[pos_] == L'=' || (c == L'<' && text_[pos_] == L'>'))) t.text += text_[pos_++];
        return t;
      default:
        // Characters with no role in the language, such as * or a semicolon, become tokens instead
        // of failing here, so that the parser can say what it expected in their place.
        t.kind = TokenKind::kOther;
        t.text = c;
        return t;
    }
  }

 private:
  // Reads up to the closing quote, resolving escapes and building text and pattern in step. The
  // literal 'a\%b%' gives the text a%b% in which the first % is an ordinary character and the last
  // one a wildcard.
  void ReadString(Token* t) {
    t->kind = TokenKind::kString;
    for (;;) {
      if (pos_ >= text_.size()) Fail(L"text literal" + At(t->position) + L" is not closed with a quote");
      const wchar_t c = text_[pos_++];
      if (c == L'\'') return;
      if (c != L'\\') {
        t->text += c;
        // An unescaped % or _ is marked in every literal, since the lexer does not know whether
        // Like or = came before it. Equality reads text and ignores the marks.
        t->pattern.push_back({c, c == L'%' || c == L'_'});
        continue;
      }
      if (pos_ >= text_.size()) Fail(L"text literal" + At(t->position) + L" is not closed with a quote");
      const wchar_t e = text_[pos_++];
      wchar_t resolved = 0;
      switch (e) {
        case L'\'': case L'"': case L'\\': case L'%': case L'_': resolved = e; break;
        case L'n': resolved = L'\n'; break;
        case L'r': resolved = L'\r'; break;
        case L't': resolved = L'\t'; break;
        case L'b': resolved = L'\b'; break;
        case L'f': resolved = L'\f'; break;
        default:
          // Two characters have been consumed by now, so this position is that of the backslash,
          // counted from 1.
          Fail(std::wstring(L"invalid escape sequence \\") + e + At(offset_ + pos_ - 1));
      }
      t->text += resolved;
      t->pattern.push_back({resolved, false});
    }
  }

  std::wstring_view text_;
  // Added to positions so that messages refer to the whole statement even when the lexer was given
  // only its tail, as in ParseSearch.
  size_t offset_;
  LONG error_;
  const wchar_t* code_;
  size_t pos_ = 0;
};

bool IsKeyword(const Token& t, const wchar_t* keyword) {
  return t.kind == TokenKind::kWord && EqualsIgnoreCase(t.text, keyword);
}

// Narrower than the lexer's idea of a word: a letter first, then letters, digits and underscores.
// This is what rejects names containing a dot, colon, plus or minus.
bool IsIdentifier(std::wstring_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  for (wchar_t c : text) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != L'_') return false;
  }
  return true;
}

// Wording of a token for "found ..." messages. The default case covers the kinds whose text is the
// source text: words, operators, = and stray characters.
std::wstring Describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::kEnd: return L"the end of the statement";
    case TokenKind::kString: return L"the text '" + t.text + L"'";
    case TokenKind::kComma: return L"\",\"";
    case TokenKind::kLParen: return L"\"(\"";
    case TokenKind::kRParen: return L"\")\"";
    default: return L"\"" + t.text + L"\"";
  }
}

// Clauses of the full language that this CRM does not take.
const wchar_t* const kUnsupportedClauses[] = {L"ORDER", L"GROUP", L"LIMIT", L"OFFSET", L"HAVING",
                                              L"WITH", L"FOR", L"USING", L"UPDATE"};

// Call this before a token is accepted as an alias or an object name. Otherwise "From Contact
// Order" would quietly take Order as the alias, and the error would come later and mislead. Tokens
// that are no such keyword pass through untouched.
void RefuseUnsupportedClause(const Lexer& lexer, const Token& t) {
  for (const wchar_t* clause : kUnsupportedClauses) {
    if (IsKeyword(t, clause)) lexer.Fail(L"\"" + t.text + L"\"" + At(t.position) + L" is not supported");
  }
}

std::wstring ExpectIdentifier(const Lexer& lexer, const Token& t, const wchar_t* what) {
  if (t.kind != TokenKind::kWord || !IsIdentifier(t.text)) {
    lexer.Fail(std::wstring(L"expected ") + what + At(t.position) + L", found " + Describe(t));
  }
  return t.text;
}

// Splits a word at its first dot: c.Name becomes qualifier c and name Name, while a second dot is
// refused as a relationship path. Whether the qualifier means anything is decided in Run, because
// the alias follows later in the statement.
FieldRef ParseFieldRef(const Lexer& lexer, const Token& t) {
  if (t.kind == TokenKind::kOther && t.text == L"*") lexer.Fail(L"name the fields to select instead of \"*\"" + At(t.position));
  if (t.kind == TokenKind::kLParen) lexer.Fail(L"sub-queries are not supported" + At(t.position));
  if (t.kind != TokenKind::kWord) lexer.Fail(L"expected a field name" + At(t.position) + L", found " + Describe(t));
  FieldRef ref;
  const size_t dot = t.text.find(L'.');
  if (dot == std::wstring::npos) {
    ref.name = t.text;
  } else {
    ref.qualifier = t.text.substr(0, dot);
    ref.name = t.text.substr(dot + 1);
    if (ref.name.find(L'.') != std::wstring::npos) {
      lexer.Fail(L"relationship names such as \"" + t.text + L"\"" + At(t.position) + L" are not supported");
    }
    if (!IsIdentifier(ref.qualifier)) lexer.Fail(L"invalid field name \"" + t.text + L"\"" + At(t.position));
  }
  // Also catches the empty name left by a word that ends in a dot, such as "c.".
  if (!IsIdentifier(ref.name)) lexer.Fail(L"invalid field name \"" + t.text + L"\"" + At(t.position));
  return ref;
}

// Classifies an unquoted value by trying each literal form in turn. The forms do not overlap: 2024
// is a number, whereas 2024-03-05 fails the number test at its first hyphen and is taken as a
// date.
Literal BareLiteral(const Lexer& lexer, const Token& t) {
  Literal literal;
  literal.text = t.text;
  if (EqualsIgnoreCase(t.text, L"true") || EqualsIgnoreCase(t.text, L"false")) {
    literal.kind = LiteralKind::kBoolean;
    // Brings the spelling to lower case, because Matches compares this text with "true" exactly.
    literal.text = EqualsIgnoreCase(t.text, L"true") ? L"true" : L"false";
  } else if (EqualsIgnoreCase(t.text, L"null")) {
    literal.kind = LiteralKind::kNull;
  } else if (IsNumberLiteral(t.text)) {
    literal.kind = LiteralKind::kNumber;
  } else if (IsDateLiteral(t.text)) {
    literal.kind = LiteralKind::kDate;
  } else if (IsDateTimeLiteral(t.text)) {
    literal.kind = LiteralKind::kDateTime;
  } else {
    lexer.Fail(L"\"" + t.text + L"\"" + At(t.position) + L" is no literal; text is written in single quotes");
  }
  return literal;
}

// Takes the first token already read, then consumes exactly two more, the operator and the value.
// The token after the value is left for the caller, which expects "and" or the end.
Condition ParseCondition(Lexer& lexer, const Token& first) {
  if (first.kind == TokenKind::kLParen) lexer.Fail(L"parentheses are not supported" + At(first.position));
  if (IsKeyword(first, L"NOT")) lexer.Fail(L"\"not\"" + At(first.position) + L" is not supported");
  Condition condition;
  condition.field = ParseFieldRef(lexer, first);
  const Token op = lexer.Next();
  if (op.kind == TokenKind::kEquals) {
    condition.op = Operator::kEquals;
  } else if (IsKeyword(op, L"LIKE")) {
    condition.op = Operator::kLike;
  } else if (op.kind == TokenKind::kOperator || IsKeyword(op, L"IN") || IsKeyword(op, L"NOT") ||
             IsKeyword(op, L"INCLUDES") || IsKeyword(op, L"EXCLUDES")) {
    lexer.Fail(L"operator \"" + op.text + L"\"" + At(op.position) + L" is not supported; use = or Like");
  } else {
    lexer.Fail(L"expected = or Like" + At(op.position) + L", found " + Describe(op));
  }
  const Token value = lexer.Next();
  if (value.kind == TokenKind::kString) {
    condition.value.kind = LiteralKind::kText;
    condition.value.text = value.text;
    condition.value.pattern = value.pattern;
  } else if (value.kind == TokenKind::kWord) {
    condition.value = BareLiteral(lexer, value);
  } else if (value.kind == TokenKind::kLParen) {
    lexer.Fail(L"sub-queries and value lists are not supported" + At(value.position));
  } else {
    lexer.Fail(L"expected a value" + At(value.position) + L", found " + Describe(value));
  }
  // Guarantees that a parsed Like condition carries a pattern. Without this, "Like null" would get
  // past CheckLiteral, which accepts null before it looks at the operator.
  if (condition.op == Operator::kLike && condition.value.kind != LiteralKind::kText) {
    lexer.Fail(L"Like needs a text in single quotes" + At(value.position));
  }
  return condition;
}

// ---------------------------------------------------------------- evaluation

bool IsTextType(LONG type) {
  return type == kFieldString || type == kFieldPicklist || type == kFieldTextArea || type == kFieldPhone ||
         type == kFieldEmail || type == kFieldUrl;
}
bool IsIdType(LONG type) { return type == kFieldId || type == kFieldReference; }

const wchar_t* KindOf(LONG type) {
  switch (type) {
    case kFieldBoolean: return L"true or false";
    case kFieldNumber: return L"a number";
    case kFieldDateTime: return L"a date or date-time";
    default: return L"a text in single quotes";
  }
}

// The id is held in the record itself, not among its values. Other fields are looked up by exact
// name first and then ignoring case. An empty optional means that no value is stored, which
// differs from a stored empty text.
std::optional<std::wstring> ValueOf(const StoredRecord& record, const FieldDescription& field) {
  if (field.type == kFieldId) return record.id;
  auto it = record.values.find(field.name);
  if (it != record.values.end()) return it->second;
  for (const auto& [name, value] : record.values) {
    if (EqualsIgnoreCase(name, field.name)) return value;
  }
  return std::nullopt;
}

// A condition paired with the field it was resolved to. It owns neither, so it is valid only while
// the statement and the object description exist.
struct BoundCondition {
  const FieldDescription* field;
  const Condition* condition;
};

// Checks that a literal suits the field's type. It runs once per condition before records are
// read, so a badly typed filter fails even when the object has no records. Null suits every field
// type.
void CheckLiteral(const FieldDescription& field, const Condition& c) {
  const Literal& v = c.value;
  if (v.kind == LiteralKind::kNull) return;
  auto refuse = [&](const std::wstring& shown) {
    throw CrmError(kDeskKitInvalidFieldValue, L"INVALID_QUERY_FILTER: value " + shown + L" for field " +
                                                  field.name + L" must be " + KindOf(field.type));
  };
  if (c.op == Operator::kLike) {
    if (!IsTextType(field.type)) {
      throw CrmError(kDeskKitInvalidFieldValue,
                     L"INVALID_QUERY_FILTER: Like cannot be used with field " + field.name);
    }
    return;
  }
  if (v.kind == LiteralKind::kText) {
    if (IsTextType(field.type)) return;
    if (IsIdType(field.type)) {
      // An id or reference field takes only text shaped like a record id; other text is reported
      // as an invalid id instead of matching nothing.
      if (!IsRecordId(v.text)) throw CrmError(kDeskKitInvalidId, L"INVALID_QUERY_FILTER: invalid ID field: " + v.text);
      return;
    }
    refuse(L"'" + v.text + L"'");
  }
  // A date-time field accepts a plain date as well as a full date-time; Matches treats the two
  // differently.
  const bool fits = (v.kind == LiteralKind::kBoolean && field.type == kFieldBoolean) ||
                    (v.kind == LiteralKind::kNumber && field.type == kFieldNumber) ||
                    ((v.kind == LiteralKind::kDate || v.kind == LiteralKind::kDateTime) && field.type == kFieldDateTime);
  if (!fits) refuse(v.text);
}

// Tests one record against one condition that CheckLiteral has passed. The order matters: null and
// boolean literals are decided first because a missing value can satisfy them, as null or as
// false.
bool Matches(const StoredRecord& record, const BoundCondition& bound) {
  const FieldDescription& field = *bound.field;
  const Condition& c = *bound.condition;
  const std::optional<std::wstring> value = ValueOf(record, field);
  // A stored empty text counts as null, the same as no value at all.
  if (c.value.kind == LiteralKind::kNull) return !value || value->empty();
  // A boolean field without a value is false.
  if (c.value.kind == LiteralKind::kBoolean) return (value && EqualsIgnoreCase(*value, L"true")) == (c.value.text == L"true");
  // From here on a missing value matches nothing, and the code below can dereference it.
  if (!value) return false;
  if (c.op == Operator::kLike) return LikeMatches(c.value.pattern, *value);
  switch (c.value.kind) {
    case LiteralKind::kText:
      if (IsIdType(field.type)) return !value->empty() && SameId(*value, c.value.text);
      return EqualsIgnoreCase(*value, c.value.text);
    case LiteralKind::kNumber:
      // Compares as numbers, so a stored 5.0 equals the literal 5. Stored text that is not a
      // number never matches; without that test it would convert to 0 and match a literal 0.
      return IsNumberLiteral(*value) && std::wcstod(value->c_str(), nullptr) == std::wcstod(c.value.text.c_str(), nullptr);
    case LiteralKind::kDate:
      // A date literal matches the bare date or any time written with that date: 2024-03-05 fits
      // 2024-03-05T09:30:00Z. The comparison is on the text, with no time zone conversion. It can
      // only be 0 when the value has at least 10 characters, which keeps the index below in range.
      return value->compare(0, 10, c.value.text) == 0 && (value->size() == 10 || (*value)[10] == L'T');
    case LiteralKind::kDateTime:
      return *value == c.value.text;
    case LiteralKind::kBoolean:
    case LiteralKind::kNull:
      break;  // decided above
  }
  return false;
}

const ObjectDescription& DescribeOrFail(const Catalogue& catalogue, const std::wstring& object) {
  const ObjectDescription* description = catalogue.Describe(object);
  if (description == nullptr) {
    throw CrmError(kDeskKitInvalidType, L"INVALID_TYPE: sObject type '" + object + L"' is not supported.");
  }
  return *description;
}

// The message shows the field name as the statement wrote it, but the object name as the
// description spells it.
const FieldDescription& FieldOrFail(const ObjectDescription& object, const std::wstring& name) {
  const FieldDescription* field = object.FindField(name);
  if (field == nullptr) {
    throw CrmError(kDeskKitInvalidField,
                   L"INVALID_FIELD: No such column '" + name + L"' on entity '" + object.name + L"'.");
  }
  return *field;
}

ResultRecord MakeResult(const ObjectDescription& object, const StoredRecord& record,
                        const std::vector<const FieldDescription*>& fields) {
  ResultRecord result;
  result.object = object.name;
  result.object_label = object.label;
  result.object_plural_label = object.plural_label;
  // Fields keep the order in which they were asked for, and one without a stored value stays in
  // the result with an empty optional.
  for (const FieldDescription* field : fields) result.fields.push_back({*field, ValueOf(record, *field)});
  return result;
}

// Drops everything but ASCII digits, so punctuation, spaces and a leading + in phone numbers do
// not affect matching.
std::wstring Digits(std::wstring_view text) {
  std::wstring digits;
  for (wchar_t c : text) {
    if (IsAsciiDigit(c)) digits += c;
  }
  return digits;
}

// Checks for two digits at the given index and an upper limit only; callers that must exclude 00,
// for months and days, test that themselves. The length check comes first, so a short text gives
// false.
bool TwoDigits(std::wstring_view s, size_t at, int max) {
  if (at + 2 > s.size() || !IsAsciiDigit(s[at]) || !IsAsciiDigit(s[at + 1])) return false;
  return (s[at] - L'0') * 10 + (s[at + 1] - L'0') <= max;
}

}  // namespace

// ---------------------------------------------------------------- parsing

SelectStatement ParseSelect(std::wstring_view text) {
  // Accepts Select fields From object, then an optional alias, then optional Where conditions
  // joined by "and". Names are checked here only for their form; whether the object and its fields
  // exist is left to Run.
  Lexer lexer(text, 0, kDeskKitMalformedQuery, L"MALFORMED_QUERY");
  SelectStatement statement;
  Token t = lexer.Next();
  if (!IsKeyword(t, L"SELECT")) lexer.Fail(L"a query starts with Select" + At(t.position));
  t = lexer.Next();
  // From would pass as a field name, so it is caught here and again after each comma. Otherwise
  // "Select Id, From Contact" would select a field called From.
  if (IsKeyword(t, L"FROM")) lexer.Fail(L"no field selected" + At(t.position));
  for (;;) {
    statement.fields.push_back(ParseFieldRef(lexer, t));
    t = lexer.Next();
    if (IsKeyword(t, L"FROM")) break;
    if (t.kind != TokenKind::kComma) lexer.Fail(L"expected \",\" or From" + At(t.position) + L", found " + Describe(t));
    t = lexer.Next();
    if (IsKeyword(t, L"FROM")) lexer.Fail(L"expected a field name" + At(t.position) + L", found " + Describe(t));
  }
  statement.object = ExpectIdentifier(lexer, lexer.Next(), L"an object name");
  t = lexer.Next();
  // Needed before the alias test below and once more after the alias, since a clause keyword may
  // stand in either place.
  RefuseUnsupportedClause(lexer, t);
  if (t.kind == TokenKind::kWord && !IsKeyword(t, L"WHERE")) {
    statement.alias = ExpectIdentifier(lexer, t, L"an alias");
    t = lexer.Next();
    RefuseUnsupportedClause(lexer, t);
  }
  if (t.kind == TokenKind::kEnd) return statement;
  if (!IsKeyword(t, L"WHERE")) lexer.Fail(L"expected Where" + At(t.position) + L", found " + Describe(t));
  for (;;) {
    // "Where" or "and" with nothing after it hands the end token to ParseCondition, which refuses
    // it as a field name.
    statement.conditions.push_back(ParseCondition(lexer, lexer.Next()));
    t = lexer.Next();
    if (t.kind == TokenKind::kEnd) return statement;
    RefuseUnsupportedClause(lexer, t);
    if (IsKeyword(t, L"OR")) lexer.Fail(L"\"or\"" + At(t.position) + L" is not supported; only \"and\" joins conditions");
    if (!IsKeyword(t, L"AND")) lexer.Fail(L"expected and" + At(t.position) + L", found " + Describe(t));
  }
}

// Works in two stages. The term between the braces has its own escaping rules and keeps its
// blanks, so it is scanned by hand; the ordinary lexer then takes over after the closing brace.
SearchStatement ParseSearch(std::wstring_view text) {
  const LONG error = kDeskKitMalformedSearch;
  const wchar_t* const code = L"MALFORMED_SEARCH";
  // Serves only to raise errors during the hand scan; no token is read from it.
  Lexer head(text, 0, error, code);
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (text.size() - pos < 4 || !EqualsIgnoreCase(text.substr(pos, 4), L"FIND")) {
    head.Fail(L"a search starts with FIND" + At(pos + 1));
  }
  pos += 4;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] != L'{') head.Fail(L"the search term is written in braces" + At(pos + 1));
  // Remembers the opening brace, so that an unclosed term is reported where it began and not at
  // the end of the text.
  const size_t open = pos++;
  const std::wstring_view reserved = kSearchReservedCharacters;
  SearchStatement statement;
  for (;;) {
    if (pos >= text.size()) head.Fail(L"the search term" + At(open + 1) + L" is not closed with }");
    const wchar_t c = text[pos++];
    // Tested before the reserved characters, so a bare } closes the term instead of being refused
    // as unescaped.
    if (c == L'}') break;
    if (c == L'\\') {
      // Only reserved characters may follow a backslash. Since pos has already moved past the
      // backslash, it equals the backslash's 1-based position and goes into the message unchanged.
      if (pos >= text.size() || reserved.find(text[pos]) == std::wstring_view::npos) {
        head.Fail(L"invalid escape in the search term" + At(pos));
      }
      statement.term += text[pos++];
      continue;
    }
    if (reserved.find(c) != std::wstring_view::npos) {
      head.Fail(std::wstring(L"reserved character '") + c + L"'" + At(pos) + L" must be escaped with a backslash");
    }
    statement.term += c;
  }
  if (statement.term.find_first_not_of(L" \t\r\n") == std::wstring::npos) head.Fail(L"the search term is empty");

  // The offset keeps positions relative to the full text. In "FIND {123} IN PHONE FIELDS" the tail
  // starts at index 10 with a blank, so IN is reported at 10 + 1 + 1 = 12.
  Lexer lexer(text.substr(pos), pos, error, code);
  Token t = lexer.Next();
  if (!IsKeyword(t, L"IN")) lexer.Fail(L"expected IN" + At(t.position) + L", found " + Describe(t));
  t = lexer.Next();
  if (!IsKeyword(t, L"PHONE")) lexer.Fail(L"only IN PHONE FIELDS is supported" + At(t.position));
  t = lexer.Next();
  if (!IsKeyword(t, L"FIELDS")) lexer.Fail(L"expected FIELDS" + At(t.position) + L", found " + Describe(t));
  t = lexer.Next();
  if (!IsKeyword(t, L"RETURNING")) lexer.Fail(L"expected RETURNING" + At(t.position) + L", found " + Describe(t));
  t = lexer.Next();
  if (t.kind == TokenKind::kEnd) lexer.Fail(L"RETURNING needs at least one object" + At(t.position));
  for (;;) {
    RefuseUnsupportedClause(lexer, t);
    ReturningObject object;
    object.object = ExpectIdentifier(lexer, t, L"an object name");
    t = lexer.Next();
    // The field list may be left out, but empty parentheses are an error because an identifier is
    // required after the opening one. Run fills in the fields when there is no list.
    if (t.kind == TokenKind::kLParen) {
      for (;;) {
        t = lexer.Next();
        if (IsKeyword(t, L"WHERE")) lexer.Fail(L"WHERE" + At(t.position) + L" is not supported in RETURNING");
        RefuseUnsupportedClause(lexer, t);
        object.fields.push_back(ExpectIdentifier(lexer, t, L"a field name"));
        t = lexer.Next();
        if (IsKeyword(t, L"WHERE")) lexer.Fail(L"WHERE" + At(t.position) + L" is not supported in RETURNING");
        RefuseUnsupportedClause(lexer, t);
        if (t.kind == TokenKind::kRParen) break;
        if (t.kind != TokenKind::kComma) lexer.Fail(L"expected \",\" or \")\"" + At(t.position) + L", found " + Describe(t));
      }
      t = lexer.Next();
    }
    // The token in hand is now the one after the object and its list: the end finishes the
    // statement, a comma starts another object. A trailing comma fails at the next
    // ExpectIdentifier.
    statement.returning.push_back(std::move(object));
    if (t.kind == TokenKind::kEnd) return statement;
    RefuseUnsupportedClause(lexer, t);
    if (t.kind != TokenKind::kComma) lexer.Fail(L"expected \",\"" + At(t.position) + L", found " + Describe(t));
    t = lexer.Next();
  }
}

// ---------------------------------------------------------------- running

ResultSet Run(const SelectStatement& statement, const Catalogue& catalogue) {
  // Resolves and checks the whole statement before asking for records, so errors do not depend on
  // the stored data.
  const ObjectDescription& object = DescribeOrFail(catalogue, statement.object);
  // A qualifier may be the alias or the object's own name, in any case. Anything else is treated
  // as a relationship and refused.
  auto resolve = [&](const FieldRef& ref) -> const FieldDescription& {
    if (!ref.qualifier.empty() && !EqualsIgnoreCase(ref.qualifier, statement.alias) &&
        !EqualsIgnoreCase(ref.qualifier, object.name)) {
      throw CrmError(kDeskKitInvalidField, L"INVALID_FIELD: relationship '" + ref.qualifier +
                                               L"' is not supported; name the fields of " + object.name + L" directly");
    }
    return FieldOrFail(object, ref.name);
  };
  std::vector<const FieldDescription*> fields;
  for (const FieldRef& ref : statement.fields) {
    const FieldDescription* field = &resolve(ref);
    for (const FieldDescription* seen : fields) {
      // Compares resolved fields, not spellings, so Name and c.name count as the same column.
      if (seen == field) throw CrmError(kDeskKitMalformedQuery, L"MALFORMED_QUERY: duplicate field selected: " + ref.name);
    }
    fields.push_back(field);
  }
  std::vector<BoundCondition> conditions;
  for (const Condition& c : statement.conditions) {
    const FieldDescription& field = resolve(c.field);
    CheckLiteral(field, c);
    conditions.push_back({&field, &c});
  }
  ResultSet result;
  for (const StoredRecord& record : catalogue.Records(object)) {
    // Stays true without conditions, so a statement with no Where returns every record of the
    // object.
    bool all = true;
    for (const BoundCondition& bound : conditions) all = all && Matches(record, bound);
    if (all) result.records.push_back(MakeResult(object, record, fields));
  }
  return result;
}

// Checks all requested objects and fields first, then returns the records with a matching phone
// field. Results are grouped by object in the order of RETURNING.
ResultSet Run(const SearchStatement& statement, const Catalogue& catalogue) {
  struct Target {
    const ObjectDescription* object;
    std::vector<const FieldDescription*> fields;
  };
  std::vector<Target> targets;
  for (const ReturningObject& wanted : statement.returning) {
    Target target{&DescribeOrFail(catalogue, wanted.object), {}};
    for (const Target& seen : targets) {
      if (seen.object == target.object) {
        throw CrmError(kDeskKitMalformedSearch, L"MALFORMED_SEARCH: " + wanted.object + L" is returned twice");
      }
    }
    for (const std::wstring& name : wanted.fields) {
      const FieldDescription* field = &FieldOrFail(*target.object, name);
      for (const FieldDescription* seen : target.fields) {
        if (seen == field) throw CrmError(kDeskKitMalformedSearch, L"MALFORMED_SEARCH: duplicate field selected: " + name);
      }
      target.fields.push_back(field);
    }
    // An object named without a field list returns its id field.
    if (target.fields.empty()) {
      for (const FieldDescription& field : target.object->fields) {
        if (field.type == kFieldId) target.fields.push_back(&field);
      }
    }
    targets.push_back(std::move(target));
  }
  ResultSet result;
  for (const Target& target : targets) {
    for (const StoredRecord& record : catalogue.Records(*target.object)) {
      bool found = false;
      for (const FieldDescription& field : target.object->fields) {
        // Looks at all phone fields of the object, whether or not they are among the returned
        // ones. Several matching fields still yield the record once.
        if (field.type != kFieldPhone) continue;
        const std::optional<std::wstring> value = ValueOf(record, field);
        if (value && PhoneMatches(statement.term, *value)) found = true;
      }
      if (found) result.records.push_back(MakeResult(*target.object, record, target.fields));
    }
  }
  return result;
}

// ---------------------------------------------------------------- matching

bool LikeMatches(const std::vector<PatternPiece>& pattern, std::wstring_view text) {
  // Greedy matching with one back-track point for the last %.
  size_t p = 0, t = 0;
  // Index of the last % seen, and where in the text the part after it is being tried. For %b
  // against "abb", b fails on a, then matches the first b but leaves text over, so the try moves
  // on and succeeds at the last b. Earlier % signs need no second try: a later one can absorb
  // whatever they would have taken.
  size_t star = std::wstring::npos, star_text = 0;
  auto same = [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p].wildcard && pattern[p].ch == L'%') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && ((pattern[p].wildcard && pattern[p].ch == L'_') ||
                                      (!pattern[p].wildcard && same(pattern[p].ch, text[t])))) {
      ++p;
      ++t;
    } else if (star != std::wstring::npos) {
      // The last % takes in one more character, and the rest of the pattern is tried again from
      // there.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p].wildcard && pattern[p].ch == L'%') ++p;
  // The text is used up, so only trailing % signs, skipped above, may remain; any other leftover
  // piece needs a character that is not there.
  return p == pattern.size();
}

// Compares digits only. Equal numbers match at any length, so a short extension finds itself;
// otherwise the shorter must have at least 7 digits and be the end of the longer. Thus 555-0100
// matches +1 415 555 0100, but 0100 does not.
bool PhoneMatches(std::wstring_view term, std::wstring_view phone) {
  const std::wstring a = Digits(term), b = Digits(phone);
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  const std::wstring& shorter = a.size() < b.size() ? a : b;
  const std::wstring& longer = a.size() < b.size() ? b : a;
  return shorter.size() >= 7 && longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0;
}

// An optional sign, digits, and optionally a point followed by more digits. So -12.50 passes,
// while .5, 5. and exponent forms do not.
bool IsNumberLiteral(std::wstring_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) ++i;
  const size_t int_start = i;
  while (i < s.size() && IsAsciiDigit(s[i])) ++i;
  if (i == int_start) return false;
  if (i == s.size()) return true;
  if (s[i] != L'.') return false;
  const size_t frac_start = ++i;
  while (i < s.size() && IsAsciiDigit(s[i])) ++i;
  return i > frac_start && i == s.size();
}

// The exact length is tested first, which makes the fixed indexes below valid.
bool IsDateLiteral(std::wstring_view s) {
  if (s.size() != 10 || s[4] != L'-' || s[7] != L'-') return false;
  for (size_t i : {0u, 1u, 2u, 3u}) {
    if (!IsAsciiDigit(s[i])) return false;
  }
  return TwoDigits(s, 5, 12) && s.substr(5, 2) != L"00" && TwoDigits(s, 8, 31) && s.substr(8, 2) != L"00";
}

// The seconds and a zone are required, so the shortest form, 2024-03-05T09:30:00Z, has 20
// characters. That minimum also makes it valid to read index 19 below.
bool IsDateTimeLiteral(std::wstring_view s) {
  if (s.size() < 20 || !IsDateLiteral(s.substr(0, 10)) || s[10] != L'T') return false;
  if (!TwoDigits(s, 11, 23) || s[13] != L':' || !TwoDigits(s, 14, 59) || s[16] != L':' || !TwoDigits(s, 17, 59)) {
    return false;
  }
  size_t i = 19;
  if (s[i] == L'.') {
    const size_t start = ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i;
    // A fraction has one to three digits; a point with none is refused.
    if (i == start || i - start > 3) return false;
  }
  if (i < s.size() && s[i] == L'Z') return i + 1 == s.size();
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) {
    // The zone offset has to be exactly the last six characters. In 2024-03-05T09:30:00.25+01:00
    // the sign is at index 22, and 22 + 6 is the length, 28.
    return i + 6 == s.size() && TwoDigits(s, i + 1, 23) && s[i + 3] == L':' && TwoDigits(s, i + 4, 59);
  }
  return false;
}

}  // namespace platform::deskkit::rql
