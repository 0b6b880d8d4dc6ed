// GUIDs with the "{8-4-4-4-12}" text form.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "com/types.h"

// Holds a GUID as four fields with comparison, ordering and hashing, and builds one from text at
// compile time or at run time. MakeGuid reads its text through HexRun, which takes the digits one
// by one from Hex; a throw in these stops compilation in a constant expression and raises an
// exception otherwise. A default-made value is all zeros, equal to GUID_NULL.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
  // Compares the fields in declaration order and lets the first difference decide, a strict
  // ordering that agrees with == as ordered containers need.
  friend constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    }
    return false;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace guid_detail {
constexpr uint32_t Hex(char c) {
  return c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0')
         : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                : throw "bad hex digit in GUID";
}
// Each digit shifts the earlier ones up four bits: "1F" goes 0x1, then 0x1F. With n above 8 the
// leading digits would fall out of the 32 bits.
constexpr uint32_t HexRun(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | Hex(s[i]);
  return v;
}
}  // namespace guid_detail

// A GUID from its text, with or without braces: MakeGuid("{FA99C4C6-69C9-4279-9D42-04FE0148C6CE}").
// Usable in constant expressions; a malformed text does not compile there.
constexpr GUID MakeGuid(const char* text) {
  // Offsets from here on ignore the brace: the groups start at 0, 9, 14, 19 and 24, and the dashes
  // are one place lower than in GuidFromString.
  const char* s = text[0] == '{' ? text + 1 : text;
  GUID g;
  g.Data1 = guid_detail::HexRun(s, 8);
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID text";
  g.Data2 = static_cast<uint16_t>(guid_detail::HexRun(s + 9, 4));
  g.Data3 = static_cast<uint16_t>(guid_detail::HexRun(s + 14, 4));
  g.Data4[0] = static_cast<uint8_t>(guid_detail::HexRun(s + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(guid_detail::HexRun(s + 21, 2));
  // The last group fills Data4[2] to Data4[7], two digits a byte: i = 5 reads places 34 and 35.
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(guid_detail::HexRun(s + 24 + 2 * i, 2));
  return g;
}

constexpr GUID GUID_NULL{};

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const IID& a, const IID& b) { return a == b; }
inline bool IsEqualCLSID(const CLSID& a, const CLSID& b) { return a == b; }

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::wstring GuidToString(const GUID& guid);
// Parses the braced text form; false for anything else.
bool GuidFromString(const std::wstring& text, GUID* guid);

// The original platform's text conversions: buffer of at least 39 characters.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
HRESULT CoCreateGuid(GUID* guid);

template <>
struct std::hash<GUID> {
  // Covers the same fields as ==, so equal GUIDs hash alike; multiplying at each step makes the
  // order of the bytes count.
  size_t operator()(const GUID& g) const noexcept {
    size_t h = g.Data1;
    h = h * 31 + g.Data2;
    h = h * 31 + g.Data3;
    for (uint8_t b : g.Data4) h = h * 31 + b;
    return h;
  }
};
