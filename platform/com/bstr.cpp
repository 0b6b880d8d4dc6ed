/*
 * Stores a wide string in one malloc block, with its byte length in front and a terminator behind,
 * and hands out the address of the first character. The length and free functions step back from
 * that address, so they accept only null or a pointer that came from SysAllocStringLen.
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {
// Layout: [uint32 byte length][characters][terminator]; the BSTR points at the characters.
constexpr size_t kPrefix = sizeof(wchar_t) >= 4 ? sizeof(wchar_t) : 4;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
  const size_t bytes = static_cast<size_t>(len) * sizeof(wchar_t);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(wchar_t)));
  if (block == nullptr) return nullptr;
  const auto stored = static_cast<uint32_t>(bytes);
  // The length sits in the four bytes right before the characters: with a 4-byte wchar_t, three
  // characters store 12, and SysStringLen gets 12 / 4 = 3.
  std::memcpy(block + kPrefix - sizeof(uint32_t), &stored, sizeof stored);
  auto* chars = reinterpret_cast<wchar_t*>(block + kPrefix);
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[len] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR bstr) {
  if (bstr == nullptr) return;
  std::free(reinterpret_cast<unsigned char*>(bstr) - kPrefix);
}

BOOL SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  if (bstr == nullptr) return FALSE;
  // Copying before freeing lets text point into the old string, and leaves *bstr intact when
  // memory runs out.
  BSTR copy = SysAllocString(text);
  if (copy == nullptr && text != nullptr) return FALSE;
  SysFreeString(*bstr);
  *bstr = copy;
  return TRUE;
}

UINT SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  uint32_t stored;
  std::memcpy(&stored, reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t), sizeof stored);
  return stored;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(wchar_t); }
