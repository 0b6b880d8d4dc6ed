/*
 * Converts between the UTF-8 strings of the messages and the BSTR, LONG and enum values of their
 * COM objects. Functions that fill an out-argument test it for null before converting; those that
 * allocate or assign strings run inside Guarded, so a thrown exception comes back as E_FAIL.
 * NumberOf and FlagOf hold the parsing rules behind NumberOut and FlagOut. A text with no meaning
 * as a number, flag or enum gives a default with S_OK rather than an error.
 */
#include "capmessages/com_conversions.h"

#include <limits>

#include "capmessages/cap_words.h"
#include "text/wtext.h"

namespace capmessages {
namespace {

// Folds ASCII letters only, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char kTrue[] = "true";

}  // namespace

HRESULT TextOut(const std::string& field, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  return Guarded([&] {
    const std::wstring wide = platform::Utf8ToWide(field);
    BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    // The out-argument is written only after the allocation succeeded, so a failure leaves it as
    // it was; on success the caller owns the BSTR and frees it with SysFreeString.
    if (text == nullptr) return E_OUTOFMEMORY;
    *out = text;
    return S_OK;
  });
}

std::string NarrowText(BSTR text) {
  if (text == nullptr) return std::string();
  return platform::WideToUtf8(std::wstring_view(text, SysStringLen(text)));
}

HRESULT TextIn(BSTR text, std::string* field) {
  if (text == nullptr) return E_INVALIDARG;
  return TextInOrEmpty(text, field);
}

HRESULT TextInOrEmpty(BSTR text, std::string* field) {
  return Guarded([&] {
    *field = NarrowText(text);
    return S_OK;
  });
}

LONG NumberOf(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && IsSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  constexpr long long kMax = std::numeric_limits<LONG>::max();
  long long value = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    value = value * 10 + (field[i] - '0');
    // The cap is one above kMax because the lowest LONG needs that magnitude: "-2147483648" ends
    // at 2147483648 and negates exactly, while "2147483648" without a sign is cut to 2147483647
    // below.
    if (value > kMax + 1) value = kMax + 1;  // saturates; stays far from overflow
  }
  if (negative) return static_cast<LONG>(-value);
  return static_cast<LONG>(value > kMax ? kMax : value);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The whole field must match: "TRUE" gives 1, but "1" and " true" give 0.
LONG FlagOf(std::string_view field) { return EqualsIgnoringCase(field, kTrue) ? 1 : 0; }

HRESULT NumberOut(const std::string& field, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = NumberOf(field);
  return S_OK;
}

HRESULT FlagOut(const std::string& field, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = FlagOf(field);
  return S_OK;
}

HRESULT UserTypeOut(const std::string& field, QVUserTypes* out) {
  if (out == nullptr) return E_POINTER;
  if (EqualsIgnoringCase(field, CapWordTable[kWordCallClient])) {
    *out = ut_callclient_cap;
  } else if (EqualsIgnoringCase(field, CapWordTable[kWordAttendantConsole])) {
    *out = ut_attendant_console_cap;
  } else {
    *out = ut_unknown;
  }
  return S_OK;
}

HRESULT UserTypeIn(QVUserTypes type, std::string* field) {
  return Guarded([&] {
    switch (type) {
      case ut_callclient_cap:
        *field = CapWordTable[kWordCallClient];
        return S_OK;
      case ut_attendant_console_cap:
        *field = CapWordTable[kWordAttendantConsole];
        return S_OK;
      default:
        // Refuses ut_unknown too, so a type that UserTypeOut read from an unrecognised word cannot
        // be written back.
        return E_INVALIDARG;
    }
  });
}

HRESULT SwitchOut(const std::string& field, QVSwitch empty_value, QVSwitch* out) {
  if (out == nullptr) return E_POINTER;
  if (field.empty()) {
    *out = empty_value;
  } else {
    *out = EqualsIgnoringCase(field, CapWordTable[kWordOn]) ? on : off;
  }
  return S_OK;
}

}  // namespace capmessages
