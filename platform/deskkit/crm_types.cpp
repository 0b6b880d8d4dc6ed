/*
 * Checks, compares and extends record ids, and looks up fields by name without regard to case. Ids
 * are compared by their first 15 characters, so the short and long forms of one id match. LongId
 * builds the long form by adding a suffix computed from the capitals.
 */
#include "deskkit/crm_types.h"

#include <cwctype>

#include "text/wtext.h"

namespace platform::deskkit {
namespace {

bool IsIdChar(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// The three characters that encode which of the first 15 are capitals.
std::wstring CaseSuffix(std::wstring_view id15) {
  static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  std::wstring suffix;
  // Each group of five gives one character, bit i standing for a capital at position i: "A0B00"
  // gives 1 + 4 = 5, which is "F". Five capitals give 31, the last character, "5".
  for (size_t chunk = 0; chunk < 3; ++chunk) {
    unsigned flags = 0;
    for (size_t i = 0; i < 5; ++i) {
      const wchar_t c = id15[chunk * 5 + i];
      if (c >= L'A' && c <= L'Z') flags |= 1u << i;
    }
    suffix += kAlphabet[flags];
  }
  return suffix;
}

}  // namespace

CrmError::CrmError(LONG number, std::wstring text) : number_(number), text_(std::move(text)) {
  // Stored because what() returns a pointer into it.
  what_ = WideToUtf8(text_);
}

const FieldDescription* ObjectDescription::FindField(std::wstring_view field_name) const {
  for (const FieldDescription& field : fields) {
    if (EqualsIgnoreCase(field.name, field_name)) return &field;
  }
  return nullptr;
}

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

bool IsRecordId(std::wstring_view text) {
  if (text.size() != 15 && text.size() != 18) return false;
  for (wchar_t c : text) {
    if (!IsIdChar(c)) return false;
  }
  return true;
}

std::wstring_view IdKey(std::wstring_view id) { return id.substr(0, 15); }

bool SameId(std::wstring_view a, std::wstring_view b) {
  // Without the length tests, two equal texts too short to be ids would match.
  return a.size() >= 15 && b.size() >= 15 && IdKey(a) == IdKey(b);
}

std::wstring LongId(std::wstring_view id15) {
  // CaseSuffix reads 15 characters unchecked, so shorter text is returned unchanged.
  if (id15.size() < 15) return std::wstring(id15);
  return std::wstring(IdKey(id15)) + CaseSuffix(IdKey(id15));
}

}  // namespace platform::deskkit
