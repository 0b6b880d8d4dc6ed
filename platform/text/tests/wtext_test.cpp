/*
 * Checks the text conversions against literal results: UTF-8 and UTF-16 both ways, malformed
 * input, UTF-16 ordering and printf-style formatting. Wide literals that hold U+1F600 as one
 * element rely on a 32-bit wchar_t.
 */
#include "text/wtext.h"

#include <gtest/gtest.h>

#include <map>

namespace platform {
namespace {

TEST(WideText, Utf8RoundTripKeepsEveryPlane) {
  const std::wstring text = L"A\u00e9\u20ac\U0001F600z";
  // The five characters take 1, 2, 3, 4 and 1 bytes, 11 in all.
  EXPECT_EQ(WideToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::wstring wide;
  } cases[] = {
      {"a\xFFz", L"a\uFFFDz"},          // invalid lead byte
      {"a\xC3", L"a\uFFFD"},            // truncated sequence
      {"\xC0\xAF", L"\uFFFD"},          // overlong form
      {"\xED\xA0\x80", L"\uFFFD"},      // encoded surrogate
      {"\xE2\x82x", L"\uFFFDx"},        // interrupted sequence
  };
  // The overlong and surrogate cases give one U+FFFD for the whole sequence, because its
  // continuation bytes are consumed before the value is checked.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << c.bytes;
}

TEST(WideText, Utf16FormsCombineAndReplaceSurrogates) {
  // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200, give
  // DE00.
  EXPECT_EQ(WideToUtf16(L"\U0001F600"), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(Utf16ToWide(u"\xD83D\xDE00"), L"\U0001F600");
  EXPECT_EQ(Utf16ToWide(std::u16string(1, u'\xDC00')), L"\uFFFD");
  // The explicit length keeps the zero byte, which would otherwise end the string.
  EXPECT_EQ(WideToUtf16LEBytes(L"A\u20ac"), std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(Utf16LEBytesToWide(std::string("A\0\xAC\x20", 4)), L"A\u20ac");
  EXPECT_EQ(Utf16Length(L"a\U0001F600"), 3u);
}

TEST(WideText, Utf16OrderPutsDigitsCapitalsUnderscoreSmall) {
  std::map<std::wstring, int, Utf16Less> names{{L"a", 0}, {L"_", 0}, {L"Z", 0}, {L"1", 0}, {L"AB", 0}, {L"A", 0}};
  std::wstring order;
  for (const auto& [name, unused] : names) order += name + L" ";
  // The first units are 0x31, 0x41, 0x41, 0x5A, 0x5F and 0x61; A precedes AB as its prefix.
  EXPECT_EQ(order, L"1 A AB Z _ a ");
  // Beyond the basic plane sorts below U+E000 in UTF-16, unlike code point order.
  EXPECT_LT(CompareUtf16(L"\U0001F600", L"\uE000"), 0);
  // The first unit, 0xD83D, lies between 0xD7FF and 0xE000.
  EXPECT_GT(CompareUtf16(L"\U0001F600", L"\uD7FF"), 0);
  EXPECT_EQ(CompareUtf16(L"abc", L"abc"), 0);
  EXPECT_LT(CompareUtf16(L"ab", L"abc"), 0);
}

TEST(WideText, FormatTakesWideStringsForPercentS) {
  EXPECT_EQ(FormatWide(L"%s %d: %s", L"Call", 12, L"\u00e9t\u00e9"), L"Call 12: \u00e9t\u00e9");
  EXPECT_EQ(FormatWide(L"%S|%hs", "narrow", "also"), L"narrow|also");
  EXPECT_EQ(FormatWide(L"[%5s][%-4d][%05.1f][%x][%c]", L"ab", 7, 3.14159, 255u, L'\u20ac'),
            L"[   ab][7   ][003.1][ff][\u20ac]");
  EXPECT_EQ(FormatWide(L"%.2s", L"abcdef"), L"ab");
  EXPECT_EQ(FormatWide(L"100%% %s", static_cast<const wchar_t*>(nullptr)), L"100% (null)");
  // 1LL << 40 does not fit 32 bits, so a narrower read would show.
  EXPECT_EQ(FormatWide(L"%ld %lld %I64d", -5L, 1LL << 40, 7LL), L"-5 1099511627776 7");
}

TEST(WideText, FormatLeavesArgumentTextAlone) {
  // A "%s" inside an argument is text, not a format.
  EXPECT_EQ(FormatWide(L"pw=%s", L"%s%d%n"), L"pw=%s%d%n");
  EXPECT_EQ(FormatWide(L"trailing %"), L"trailing %");
}

}  // namespace
}  // namespace platform
