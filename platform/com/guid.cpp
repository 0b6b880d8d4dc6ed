/*
 * Converts GUIDs to and from braced text and makes random ones. The COM-style text functions check
 * their arguments and then rely on GuidToString and GuidFromString, which share one form of 38
 * characters.
 */
#include "com/guid.h"

#include <cstdio>
#include <cwchar>
#include <random>

std::wstring GuidToString(const GUID& g) {
  wchar_t buf[40];
  swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
           g.Data4[7]);
  return buf;
}

bool GuidFromString(const std::wstring& text, GUID* guid) {
  if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
  char narrow[39];
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (i == 0 || i == 37) { narrow[i] = static_cast<char>(c); continue; }
    // Dashes sit at 9, 14, 19 and 24, counted with the opening brace at 0. Characters are checked
    // here because MakeGuid throws on malformed text, while this function answers false and leaves
    // *guid untouched.
    const bool dash_place = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash_place) {
      if (c != L'-') return false;
    } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'))) {
      return false;
    }
    narrow[i] = static_cast<char>(c);
  }
  narrow[38] = 0;
  *guid = MakeGuid(narrow);
  return true;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  // Room for 38 characters and the terminator; the return value counts the terminator too, so
  // success gives 39.
  if (buffer == nullptr || size < 39) return 0;
  const std::wstring text = GuidToString(guid);
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  // Null text means GUID_NULL and succeeds, whereas IIDFromString rejects it.
  if (text == nullptr) {
    *clsid = GUID_NULL;
    return S_OK;
  }
  return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (iid == nullptr || text == nullptr) return E_INVALIDARG;
  return GuidFromString(text, iid) ? S_OK : E_INVALIDARG;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_INVALIDARG;
  // One engine per thread, seeded on that thread's first use, needs no lock.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  const uint64_t a = engine(), b = engine();
  guid->Data1 = static_cast<uint32_t>(a >> 32);
  guid->Data2 = static_cast<uint16_t>(a >> 16);
  // The top four bits give way to the version: low bits 0xABCD become 0x4BCD.
  guid->Data3 = static_cast<uint16_t>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  // Six random bits remain, so 0xFF becomes 0xBF and 0x00 becomes 0x80.
  guid->Data4[0] = static_cast<uint8_t>((guid->Data4[0] & 0x3F) | 0x80);  // variant 1
  return S_OK;
}
