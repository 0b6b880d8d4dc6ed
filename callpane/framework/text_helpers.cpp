/*
 * Searches, cuts and converts wide text for the framework, and carries it to and from COM values.
 * The functions share no state. Results come back by value, except that Split appends to the
 * caller's list and HexToBytes writes into the caller's buffer. Characters are classified by
 * comparing code-unit ranges, so the locale has no influence.
 */
#include "callpane/framework/text_helpers.h"

#include <climits>

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement) {
  // An empty search text would be found at every position without moving `from` on, and the loop
  // would not end.
  if (search.empty()) return text;
  std::wstring out;
  size_t from = 0;
  for (size_t found = text.find(search); found != std::wstring::npos; found = text.find(search, from)) {
    // Copies the gap before the match. Only the source text is searched, so "aaa" with "aa"
    // replaced by "b" gives "ba".
    out.append(text, from, found - from);
    out.append(replacement);
    from = found + search.size();
  }
  out.append(text, from, std::wstring::npos);
  return out;
}

int Split(const std::wstring& text, const std::wstring& delimiter, CTIStringList& pieces, size_t start) {
  int count = 1;
  // A start beyond the end is clamped, since substr would throw there; the result is then one
  // empty piece.
  size_t from = start < text.size() ? start : text.size();
  if (!delimiter.empty()) {
    for (size_t found = text.find(delimiter, from); found != std::wstring::npos;
         found = text.find(delimiter, from)) {
      // Adjacent delimiters give no piece: "a,,b," split at "," appends "a", "b" and "", and
      // returns 3.
      if (found > from) {
        pieces.push_back(text.substr(from, found - from));
        ++count;
      }
      from = found + delimiter.size();
    }
  }
  pieces.push_back(text.substr(from));
  return count;
}

std::wstring ToUpper(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return out;
}

std::wstring KeepDialChars(const std::wstring& number, bool digits_only) {
  std::wstring out;
  for (wchar_t c : number) {
    if ((c >= L'0' && c <= L'9') || (!digits_only && (c == L'#' || c == L'*'))) out.push_back(c);
  }
  return out;
}

std::wstring BytesToHex(const unsigned char* bytes, size_t count) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

void HexToBytes(const std::wstring& hex, unsigned char* bytes, size_t count) {
  // An odd last character is ignored, and bytes beyond the last pair keep their old values: "abc"
  // with count 2 writes only 0xAB.
  for (size_t i = 0; i < count && 2 * i + 1 < hex.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    bytes[i] = (high < 0 || low < 0) ? 0 : static_cast<unsigned char>(high * 16 + low);
  }
}

int TextToInt(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    // Holding the value at 2147483648 keeps the multiplication from overflowing however many
    // digits follow, and still lets a negative number reach INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);  // down to INT_MIN
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

platform::com::Variant WStringToVariant(const std::wstring& text) { return platform::com::Variant(text); }

std::wstring BstrToText(const platform::com::BStr& text) { return text.Text(); }

std::wstring VariantToText(const VARIANT& value) {
  // Handled first because the automation conversion would give "-1" or "0" for a Boolean.
  if (value.vt == VT_BOOL) return value.boolVal == VARIANT_TRUE ? L"true" : L"false";
  VARIANT converted;
  VariantInit(&converted);
  platform::com::Check(VariantChangeType(&converted, &value, 0, VT_BSTR));
  // The stored length is used, so embedded null characters survive.
  std::wstring text = converted.bstrVal != nullptr ? std::wstring(converted.bstrVal, SysStringLen(converted.bstrVal))
                                                   : std::wstring();
  VariantClear(&converted);
  return text;
}
