// Wide and narrow text: the one place where wide text (UTF-32 wchar_t here)
// meets UTF-8, UTF-16 and formatted output.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to wide text; malformed sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
// Wide text to UTF-8; surrogate code points become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// Wide text as UTF-16 code units; surrogate code points become U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
// UTF-16 to wide text; pairs are combined, a lone surrogate becomes U+FFFD.
std::wstring Utf16ToWide(std::u16string_view text);
// The UTF-16LE bytes of wide text: the bytes that are hashed, encrypted or
// measured wherever the original system handles the bytes of wide text.
std::string WideToUtf16LEBytes(std::wstring_view text);
std::wstring Utf16LEBytesToWide(std::string_view bytes);
// Number of UTF-16 code units of the text.
size_t Utf16Length(std::wstring_view text);

// Orders texts by their UTF-16 code units, so that characters beyond the basic
// plane sort below U+E000..U+FFFF as they do in UTF-16.
int CompareUtf16(std::wstring_view a, std::wstring_view b);
struct Utf16Less {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareUtf16(a, b) < 0; }
};

// printf-style formatting with the wide conventions of the original platform:
// in a wide format "%s" and "%ls" take a wide string, "%S" and "%hs" a narrow
// one, "%c" a wide character. Integer and floating conversions are the C
// library's. A null string argument prints "(null)".
std::wstring FormatWide(const wchar_t* format, ...);
std::wstring FormatWideV(const wchar_t* format, va_list args);

}  // namespace platform
