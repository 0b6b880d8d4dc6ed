// Helpers of the library's COM methods: text across the COM boundary and
// the catching of the plain classes' exceptions.
#pragma once

#include <new>
#include <string>

#include "com/bstr.h"
#include "com/types.h"
#include "text/wtext.h"

namespace oss {

// A BSTR as UTF-8; a missing string is empty.
inline std::string Narrow(BSTR text) {
  return text == nullptr ? std::string() : platform::WideToUtf8(std::wstring_view(text, SysStringLen(text)));
}

inline std::wstring Wide(BSTR text) {
  return text == nullptr ? std::wstring() : std::wstring(text, SysStringLen(text));
}

inline HRESULT TextOut(std::wstring_view text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

inline HRESULT TextOut(const std::string& utf8, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  return TextOut(platform::Utf8ToWide(utf8), out);
}

// Runs a method body, turning its exceptions into results.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace oss
