/*
 * Pins down the edge cases of the free text functions: affix tests, replacing, splitting, case and
 * dial filtering, hex, number parsing and the conversions from COM strings and variants. The
 * functions share no state here, so the tests can run in any order. Tests with many inputs walk a
 * table of cases and print the input text on a mismatch, which tells the failing row.
 */
#include "callpane/framework/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(TextHelpers, PrefixAndSuffix) {
  struct Case {
    std::wstring text, affix;
    bool starts, ends;
  };
  // An empty affix matches both ends of any text, even an empty one, and an affix longer than the
  // text matches neither. In abcab the affix ab stands at both ends.
  const Case cases[] = {
      {L"HELLO", L"HE", true, false},  {L"HELLO", L"LO", false, true},  {L"HELLO", L"", true, true},
      {L"", L"", true, true},          {L"HE", L"HELLO", false, false}, {L"HELLO", L"he", false, false},
      {L"HELLO", L"HELLO", true, true}, {L"abcab", L"ab", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWith(c.text, c.affix), c.starts) << c.text << L" / " << c.affix;
    EXPECT_EQ(EndsWith(c.text, c.affix), c.ends) << c.text << L" / " << c.affix;
  }
}

TEST(TextHelpers, ReplaceAll) {
  struct Case {
    std::wstring text, search, replacement, expected;
  };
  // An empty search text leaves the input unchanged instead of matching at every position.
  const Case cases[] = {
      {L"aaa", L"a", L"aa", L"aaaaaa"},  // the replacement is not searched again
      {L"a'b'c", L"'", L"\\'", L"a\\'b\\'c"},
      {L"abc", L"", L"x", L"abc"},
      {L"abc", L"d", L"x", L"abc"},
      {L"abab", L"ab", L"", L""},
      {L"", L"a", L"b", L""},
      {L"Call {0} {1} {0}", L"{0}", L"DATE", L"Call DATE {1} DATE"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text;
}

TEST(TextHelpers, Split) {
  struct Case {
    std::wstring text, delimiter;
    size_t start;
    CTIStringList pieces;
    int count;
  };
  // Empty pieces between delimiters are dropped, but the rest after the last delimiter is kept
  // even when empty: "a,,b," gives a, b and an empty piece, so 3. A start beyond the end still
  // yields one empty piece.
  const Case cases[] = {
      {L"a,,b,", L",", 0, {L"a", L"b", L""}, 3},
      {L"a,b", L",", 0, {L"a", L"b"}, 2},
      {L"", L",", 0, {L""}, 1},
      {L",,,", L",", 0, {L""}, 1},
      {L"x;a;b", L";", 2, {L"a", L"b"}, 2},
      {L"one::two", L"::", 0, {L"one", L"two"}, 2},
      {L"abc", L"", 0, {L"abc"}, 1},
      {L"abc", L",", 10, {L""}, 1},
  };
  for (const Case& c : cases) {
    // The list starts with an entry to show that Split appends, and that its count covers only the
    // new pieces.
    CTIStringList pieces{L"kept"};
    EXPECT_EQ(Split(c.text, c.delimiter, pieces, c.start), c.count) << c.text;
    CTIStringList expected{L"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(pieces, expected) << c.text;
  }
}

TEST(TextHelpers, UpperCaseAndDialCharacters) {
  EXPECT_EQ(ToUpper(L"abc xyz_09-\u00e9"), L"ABC XYZ_09-\u00e9");  // only ASCII letters change
  // The flag decides whether # and * are dropped too; the plus sign goes in both cases.
  EXPECT_EQ(KeepDialChars(L"+1 (555) 123-4567 #*", false), L"15551234567#*");
  EXPECT_EQ(KeepDialChars(L"+1 (555) 123-4567 #*", true), L"15551234567");
  EXPECT_EQ(KeepDialChars(L"abc", false), L"");
}

TEST(TextHelpers, HexRoundTrip) {
  const unsigned char bytes[] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
  EXPECT_EQ(BytesToHex(bytes, sizeof bytes), L"00017f80abff");
  unsigned char back[sizeof bytes] = {};
  HexToBytes(L"00017f80abff", back, sizeof back);
  EXPECT_EQ(0, memcmp(back, bytes, sizeof bytes));

  // Filled with 9 so that bytes HexToBytes leaves alone can be told from bytes it sets to zero.
  unsigned char partial[4] = {9, 9, 9, 9};
  HexToBytes(L"0aFF1", partial, sizeof partial);  // two whole pairs; the odd digit is not read
  EXPECT_EQ(partial[0], 0x0a);
  EXPECT_EQ(partial[1], 0xff);
  EXPECT_EQ(partial[2], 9);
  EXPECT_EQ(partial[3], 9);
}

TEST(TextHelpers, TextToInt) {
  struct Case {
    std::wstring text;
    int value;
  };
  // Parsing skips leading white space and stops at the first character that does not fit, so "- 5"
  // gives 0 because no digit follows the sign. Values out of range are clamped to the int limits.
  const Case cases[] = {
      {L"", 0},          {L"12", 12},          {L"  -7x", -7},      {L"+3", 3},
      {L"abc", 0},       {L"640px", 640},      {L"\t\n5", 5},       {L"- 5", 0},
      {L"99999999999", INT_MAX},              {L"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

TEST(TextHelpers, VariantsAndBstrs) {
  const platform::com::Variant v = WStringToVariant(L"text");
  EXPECT_EQ(v.Type(), VT_BSTR);
  EXPECT_EQ(VariantToText(v.Get()), L"text");

  EXPECT_EQ(VariantToText(platform::com::Variant(true).Get()), L"true");
  EXPECT_EQ(VariantToText(platform::com::Variant(false).Get()), L"false");
  EXPECT_EQ(VariantToText(platform::com::Variant(int32_t{-42}).Get()), L"-42");

  // Built by hand because a null BSTR is a valid empty string in COM and must not be dereferenced.
  VARIANT null_string;
  VariantInit(&null_string);
  null_string.vt = VT_BSTR;
  null_string.bstrVal = nullptr;
  EXPECT_EQ(VariantToText(null_string), L"");

  // An interface pointer has no text form, so the conversion throws rather than return an empty
  // text.
  platform::com::Variant unknown(static_cast<IUnknown*>(nullptr));
  EXPECT_THROW(VariantToText(unknown.Get()), platform::com::ComError);

  EXPECT_EQ(BstrToText(platform::com::BStr()), L"");
  EXPECT_EQ(BstrToText(platform::com::BStr(L"")), L"");
  EXPECT_EQ(BstrToText(platform::com::BStr(L"abc")), L"abc");
}

}  // namespace
