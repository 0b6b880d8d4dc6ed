// BSTRs and narrow text in the ANSI code page (UTF-8 here), for the libraries
// that keep narrow text and convert at their COM boundary.
#pragma once

#include <string>
#include <string_view>

#include "com/bstr.h"
#include "text/wtext.h"

namespace platform::com {

// The whole text of the BSTR (all SysStringLen characters); null is empty.
inline std::string BstrToAnsi(BSTR text) {
  if (text == nullptr) return {};
  return WideToUtf8(std::wstring_view(text, SysStringLen(text)));
}

// A new BSTR; null when out of memory.
inline BSTR AnsiToBstr(std::string_view text) {
  const std::wstring wide = Utf8ToWide(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// True when the BSTR holds a NUL character before its end.
inline bool HasEmbeddedNul(BSTR text) {
  return text != nullptr && std::wstring_view(text, SysStringLen(text)).find(L'\0') != std::wstring_view::npos;
}

}  // namespace platform::com
