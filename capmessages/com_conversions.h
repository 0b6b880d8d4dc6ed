// Conversions at the COM boundary between the messages' narrow texts (UTF-8)
// and automation types, and the guard that keeps every exception inside a
// COM method.
#pragma once

#include <string>
#include <string_view>

#include "capmessages/capmessages.h"
#include "com/bstr.h"

namespace capmessages {

// Runs the body of a COM method; any exception becomes E_FAIL.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_FAIL;
  }
}

// The field as a new BSTR: E_POINTER for a missing out-argument.
HRESULT TextOut(const std::string& field, BSTR* out);
// A BSTR as narrow text (embedded NULs kept); a missing text gives "".
std::string NarrowText(BSTR text);
// Stores text into field; a missing text is refused with E_INVALIDARG.
HRESULT TextIn(BSTR text, std::string* field);
// Stores text into field; a missing text is stored as an empty one.
HRESULT TextInOrEmpty(BSTR text, std::string* field);

// The field read as a decimal integer: leading white space, an optional sign,
// then digits up to the first other character; 0 for none. Values beyond the
// 32-bit range saturate.
LONG NumberOf(std::string_view field);
// 1 when the field is "true" in any letter case, else 0.
LONG FlagOf(std::string_view field);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

HRESULT NumberOut(const std::string& field, LONG* out);
HRESULT FlagOut(const std::string& field, LONG* out);
// "CallClient" and "AttendantConsole" in any letter case; else ut_unknown.
HRESULT UserTypeOut(const std::string& field, QVUserTypes* out);
// Only the two CAP user types are accepted; E_INVALIDARG leaves field as it was.
HRESULT UserTypeIn(QVUserTypes type, std::string* field);
// Empty gives empty_value; "On" in any letter case gives on; else off.
HRESULT SwitchOut(const std::string& field, QVSwitch empty_value, QVSwitch* out);

}  // namespace capmessages
