/*
 * Converts wide text, one code point per wchar_t, to and from UTF-8 and UTF-16, compares it in
 * UTF-16 order and formats it printf-style. The UTF-16 producers, the length count and the
 * comparison share ForEachUtf16Unit, so they agree on surrogate pairs and on U+FFFD for invalid
 * values. Bad input does not stop a decoder: it turns into U+FFFD and decoding goes on. The
 * formatter parses each conversion itself, handles strings and characters directly and passes
 * numbers to snprintf through a rebuilt narrow specification.
 */
#include "text/wtext.h"

#include <cstdio>
#include <cwchar>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

void AppendUtf8(std::string& out, uint32_t cp) {
  // The check comes before the length is chosen, so an invalid value is written as the three bytes
  // of U+FFFD, EF BF BD.
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Calls emit(unit) for every UTF-16 code unit of the text.
template <class Emit>
void ForEachUtf16Unit(std::wstring_view text, Emit emit) {
  for (wchar_t wc : text) {
    uint32_t cp = static_cast<uint32_t>(wc);
    // A negative wchar_t became a huge unsigned value in the cast, so this one test catches it
    // too.
    if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
    if (cp < 0x10000) {
      emit(static_cast<char16_t>(cp));
    } else {
      // What is left fits 20 bits, ten for each unit: U+1F600 leaves 0xF600, so 0x3D and 0x200
      // give D83D DE00.
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out.push_back(static_cast<wchar_t>(b0));
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    // Smallest value that needs this many bytes; anything below it is an overlong form. C0 AF
    // decodes to 0x2F, below 0x80, and is replaced.
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { out.push_back(kReplacement); ++i; continue; }
    int k = 1;
    for (; k < len && i + k < n; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < len) {  // truncated or interrupted sequence
      out.push_back(kReplacement);
      // The interrupting byte is not skipped but decoded next: E2 82 78 gives U+FFFD and then x.
      i += k;
      continue;
    }
    if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
    out.push_back(static_cast<wchar_t>(cp));
    i += len;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) AppendUtf8(out, static_cast<uint32_t>(wc));
  return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  ForEachUtf16Unit(text, [&](char16_t u) { out.push_back(u); });
  return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t u = text[i];
    // The bounds test comes before text[i + 1] is read, so a high surrogate at the end counts as
    // lone.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else if (IsSurrogate(u)) {
      out.push_back(kReplacement);
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

std::string WideToUtf16LEBytes(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  ForEachUtf16Unit(text, [&](char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  });
  return out;
}

std::wstring Utf16LEBytesToWide(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Testing i + 1 drops an odd last byte and stays right for empty input, where size() - 1 would
  // wrap.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the unsigned casts a byte such as 0xAC could be sign-extended and set the high byte
    // of the unit.
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return Utf16ToWide(units);
}

size_t Utf16Length(std::wstring_view text) {
  size_t n = 0;
  ForEachUtf16Unit(text, [&](char16_t) { ++n; });
  return n;
}

int CompareUtf16(std::wstring_view a, std::wstring_view b) {
  // Compare unit by unit without building the UTF-16 forms.
  size_t i = 0, j = 0;
  char16_t pa[2], pb[2];
  int na = 0, nb = 0, ia = 0, ib = 0;
  auto units = [](wchar_t wc, char16_t* out) {
    int n = 0;
    ForEachUtf16Unit(std::wstring_view(&wc, 1), [&](char16_t u) { out[n++] = u; });
    return n;
  };
  for (;;) {
    // An index equal to its count means the buffer is used up, as at the start. A count of zero
    // after the refill marks the end of that text.
    if (ia == na) {
      if (i == a.size()) { na = 0; } else { na = units(a[i++], pa); }
      ia = 0;
    }
    if (ib == nb) {
      if (j == b.size()) { nb = 0; } else { nb = units(b[j++], pb); }
      ib = 0;
    }
    // Both ended gives 0; only a ended gives 0 - 1 = -1, so a prefix sorts before the longer text.
    if (na == 0 || nb == 0) return (na == 0 ? 0 : 1) - (nb == 0 ? 0 : 1);
    if (pa[ia] != pb[ib]) return pa[ia] < pb[ib] ? -1 : 1;
    ++ia;
    ++ib;
  }
}

namespace {

void AppendPadded(std::wstring& out, std::wstring_view text, bool left, int width) {
  // An absent width arrives as -1 and adds nothing; text wider than the width is not cut.
  const int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
  if (!left) out.append(pad, L' ');
  out.append(text);
  if (left) out.append(pad, L' ');
}

}  // namespace

// Walks the format once, taking arguments in the order the conversions need them. Their types must
// match the conversions, since va_arg cannot check them. A null format gives empty text.
std::wstring FormatWideV(const wchar_t* format, va_list args) {
  std::wstring out;
  if (format == nullptr) return out;
  for (const wchar_t* p = format; *p != 0; ++p) {
    if (*p != L'%') {
      out.push_back(*p);
      continue;
    }
    const wchar_t* spec_start = p;
    ++p;
    if (*p == L'%') {
      out.push_back(L'%');
      continue;
    }
    std::string flags;
    while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') flags.push_back(static_cast<char>(*p++));
    int width = -1;
    if (*p == L'*') {
      width = va_arg(args, int);
      // As in C, a negative width argument means left alignment: -7 becomes the flag - and width
      // 7.
      if (width < 0) { flags.push_back('-'); width = -width; }
      ++p;
    } else if (*p >= L'0' && *p <= L'9') {
      width = 0;
      while (*p >= L'0' && *p <= L'9') width = width * 10 + (*p++ - L'0');
    }
    int precision = -1;
    if (*p == L'.') {
      ++p;
      // A point without digits means precision 0, so %.s prints nothing. A negative * argument
      // stays negative and counts as absent below.
      precision = 0;
      if (*p == L'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') precision = precision * 10 + (*p++ - L'0');
      }
    }
    // Length modifiers: h, hh, l, ll, z, j, t, L and the I64 of the original platform.
    std::string length;
    for (;;) {
      if (*p == L'h' || *p == L'l' || *p == L'z' || *p == L'j' || *p == L't' || *p == L'L') {
        length.push_back(static_cast<char>(*p++));
      } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        // The C library's spelling, so %I64d is passed on as %lld.
        length = "ll";
        p += 3;
      } else {
        break;
      }
    }
    const wchar_t conv = *p;
    const bool left = flags.find('-') != std::string::npos;
    if (conv == 0) {  // dangling '%': keep the text as written
      out.append(spec_start);
      // Leaves the loop: p stands on the terminator, and another ++p would step past it.
      break;
    }
    switch (conv) {
      case L's':
      case L'S': {
        // %S and %hs are narrow; %s, %ls and %lS are wide.
        const bool narrow = (conv == L'S' && length != "l") || length == "h";
        std::wstring text;
        if (narrow) {
          const char* s = va_arg(args, const char*);
          text = s ? Utf8ToWide(s) : L"(null)";
        } else {
          const wchar_t* s = va_arg(args, const wchar_t*);
          text = s ? std::wstring(s) : L"(null)";
        }
        // Counts wide characters, after any conversion. The whole string has been read by now, so
        // it must be terminated even with a precision.
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
        AppendPadded(out, text, left, width);
        break;
      }
      case L'c':
      case L'C': {
        const bool narrow = (conv == L'C' && length != "l") || length == "h";
        // A char is promoted to int when passed; the unsigned cast keeps 0xE9 at U+00E9 instead of
        // a negative value.
        const wchar_t c = narrow ? static_cast<wchar_t>(static_cast<unsigned char>(va_arg(args, int)))
                                 : static_cast<wchar_t>(va_arg(args, wint_t));
        AppendPadded(out, std::wstring_view(&c, 1), left, width);
        break;
      }
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
      case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
      case L'p': {
        // The * arguments are already numbers here: %*d with -7 becomes %-7d, so snprintf takes
        // just one value.
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        char buf[512];
        int n = 0;
        const bool floating = conv == L'f' || conv == L'F' || conv == L'e' || conv == L'E' ||
                              conv == L'g' || conv == L'G' || conv == L'a' || conv == L'A';
        if (conv == L'p') {
          spec += "p";
          n = snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, void*));
        } else if (floating) {
          if (length == "L") {
            spec += "L";
            spec.push_back(static_cast<char>(conv));
            n = snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long double));
          } else {
            spec.push_back(static_cast<char>(conv));
            n = snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, double));
          }
        } else {
          spec += length;
          spec.push_back(static_cast<char>(conv));
          const bool is_signed = conv == L'd' || conv == L'i';
          // The va_arg type must match what the caller passed. Arguments for h and hh reach the
          // last branch, as they are promoted to int; snprintf narrows them by the length kept in
          // spec.
          if (length == "ll" || length == "j") {
            n = is_signed ? snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long long))
                          : snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, unsigned long long));
          } else if (length == "l" || length == "z" || length == "t") {
            n = is_signed ? snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long))
                          : snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, unsigned long));
          } else {
            n = is_signed ? snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, int))
                          : snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, unsigned int));
          }
        }
        if (n > 0) {
          // snprintf returns the full length even when it had to cut, so a result beyond 511
          // characters is limited to what buf holds.
          const size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
          for (size_t k = 0; k < len; ++k) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(buf[k])));
        }
        break;
      }
      default:  // unknown conversion: written as it stands, consuming nothing
        out.append(spec_start, p + 1);
        break;
    }
  }
  return out;
}

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatWideV(format, args);
  va_end(args);
  return out;
}

}  // namespace platform
