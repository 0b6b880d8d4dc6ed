/*
 * Builds query texts from plain strings, with no session and no stored state. The helpers in the
 * unnamed namespace test the shape of a value, IsPlainLiteral picks one of them by type code, and
 * BuildCondition relies on it before it writes a value without quotes. Values in quotes go through
 * QuoteQueryLiteral and search text through EscapeSearchTerm. BuildFieldList makes the lists that
 * callers hand to BuildAniQuery and BuildLogQuery, which put them in unchanged.
 */
#include "callpane/framework/datagate_queries.h"

#include <algorithm>
#include <string_view>

#include "deskkit/deskkit.h"

namespace {

// ASCII digits alone, whatever the locale.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The length test comes first, so the iterators never pass the end of the view.
bool Digits(std::wstring_view s, size_t at, size_t count) {
  if (at + count > s.size()) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(at),
                     s.begin() + static_cast<std::ptrdiff_t>(at + count), IsDigit);
}

// An optional sign, digits, and optionally a point with digits after it: "-12.5" and "+3" pass,
// while ".5", "5." and "1e3" do not.
bool IsNumber(std::wstring_view s) {
  size_t i = (!s.empty() && (s[0] == L'+' || s[0] == L'-')) ? 1 : 0;
  const size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == start) return false;
  if (i == s.size()) return true;
  if (s[i++] != L'.') return false;
  const size_t fraction = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i > fraction && i == s.size();
}

// Tests the shape alone; the ranges of month and day are not looked at.
bool IsDate(std::wstring_view s) {
  return s.size() == 10 && Digits(s, 0, 4) && s[4] == L'-' && Digits(s, 5, 2) && s[7] == L'-' && Digits(s, 8, 2);
}

// A zone is required: 19 characters for date and time plus at least "Z" make the minimum of 20,
// which also makes s[19] readable.
bool IsDateTime(std::wstring_view s) {
  if (s.size() < 20 || !IsDate(s.substr(0, 10)) || s[10] != L'T' || !Digits(s, 11, 2) || s[13] != L':' ||
      !Digits(s, 14, 2) || s[16] != L':' || !Digits(s, 17, 2)) {
    return false;
  }
  size_t i = 19;
  if (s[i] == L'.') {
    const size_t start = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    // A point must be followed by one to three digits.
    if (i == start || i - start > 3) return false;
  }
  if (i < s.size() && s[i] == L'Z') return i + 1 == s.size();
  // An offset such as "+02:00" is exactly six characters. The length is compared first, so the
  // indexes after it exist.
  return i + 6 == s.size() && (s[i] == L'+' || s[i] == L'-') && Digits(s, i + 1, 2) && s[i + 3] == L':' &&
         Digits(s, i + 4, 2);
}

bool EqualsAsciiIgnoreCase(std::wstring_view a, std::wstring_view b) {
  auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](wchar_t x, wchar_t y) {
           return lower(x) == lower(y);
         });
}

bool Contains(const CTIStringList& list, const std::wstring& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool IsNonQuotedType(LONG type_code) {
  return type_code == kCrmBooleanField || type_code == kCrmNumberField || type_code == kCrmDateTimeField;
}

// O'Brien becomes 'O\'Brien'. The backslash is escaped as well, because one at the end of the
// value would otherwise take the closing quote with it.
std::wstring QuoteQueryLiteral(const std::wstring& value) {
  std::wstring quoted = L"'";
  for (wchar_t c : value) {
    if (c == L'\\' || c == L'\'') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"'";
}

std::wstring EscapeSearchTerm(const std::wstring& text) {
  const std::wstring_view reserved = platform::deskkit::kSearchReservedCharacters;
  std::wstring escaped;
  for (wchar_t c : text) {
    if (reserved.find(c) != std::wstring_view::npos) escaped += L'\\';
    escaped += c;
  }
  return escaped;
}

bool IsPlainLiteral(LONG type_code, const std::wstring& value) {
  switch (type_code) {
    case kCrmBooleanField:
      return EqualsAsciiIgnoreCase(value, L"true") || EqualsAsciiIgnoreCase(value, L"false");
    case kCrmNumberField:
      return IsNumber(value);
    case kCrmDateTimeField:
      return IsDate(value) || IsDateTime(value);
    default:
      return false;
  }
}

// A bare value has no quotes to hold it in, so the literal test is what keeps further query text
// out. With the number code "12.5" gives field=12.5, while "1 or 2" gives none and the caller must
// drop the condition.
std::optional<std::wstring> BuildCondition(const std::wstring& field, const std::wstring& value,
                                           LONG non_quoted_type) {
  if (non_quoted_type == 0) return field + L"=" + QuoteQueryLiteral(value);
  if (!IsPlainLiteral(non_quoted_type, value)) return std::nullopt;
  return field + L"=" + value;
}

// For the layout fields Name and Phone and the name fields FirstName and LastName the result is
// "Phone,FirstName,LastName,Id".
std::wstring BuildFieldList(const CTIStringList* layout_fields, const std::wstring& object,
                            const CTIStringList* name_fields, bool person_accounts) {
  if (layout_fields == nullptr) return {};
  std::wstring list;
  for (const std::wstring& field : *layout_fields) {
    // Both are added further down; taking them here too would select them twice.
    if (field != L"Name" && field != L"Id") list += field + L",";
  }
  const bool name_only = name_fields == nullptr || name_fields->empty() || Contains(*name_fields, L"Name");
  if (name_only) {
    list += L"Name,";
  } else {
    for (const std::wstring& field : *name_fields) {
      if (!Contains(*layout_fields, field)) list += field + L",";
    }
  }
  // Each earlier entry brings its own trailing comma, so Id closes the list correctly even when it
  // follows nothing but the name fields.
  list += L"Id";
  if (object == L"CONTACT" && person_accounts) list += L",IsPersonAccount";
  return list;
}

std::wstring BuildAniQuery(const std::wstring& number,
                           const std::vector<std::pair<std::wstring, std::wstring>>& objects_and_fields) {
  std::wstring query = L"FIND {" + EscapeSearchTerm(number) + L"} IN PHONE FIELDS RETURNING ";
  for (size_t i = 0; i < objects_and_fields.size(); ++i) {
    if (i > 0) query += L",";
    query += objects_and_fields[i].first + L"(" + objects_and_fields[i].second + L")";
  }
  return query;
}

std::wstring BuildLogQuery(const std::wstring& select_list, const std::wstring& object, const std::wstring& id) {
  return L"Select " + select_list + L" From " + object + L" Where Id=" + QuoteQueryLiteral(id);
}
