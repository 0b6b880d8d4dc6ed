/*
 * Checks what loading XML through the DOM accepts, what it refuses and what it reports. Good input
 * goes through Load and is compared with the serialised result. Bad input goes through Refused,
 * which starts from a loaded document, confirms that the old content is gone, and returns the
 * parse error for the test to examine. File cases first write their bytes under a relative name in
 * the current directory and then load that name. The last group feeds in document types, extreme
 * nesting and oversized text, which must fail as ordinary load errors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "msxml/tests/dom_test_support.h"

using namespace msxml_test;

namespace {

struct Failure {
  LONG code = 0;
  std::wstring reason;
  LONG line = 0;
  LONG linepos = 0;
};

// Copies the error into plain values, so a test can compare them after the document has been
// loaded again. It also serves after a successful load, where the code is 0 and the reason is
// empty.
Failure ParseErrorOf(const ComPtr<IXMLDOMDocument>& doc) {
  ComPtr<IXMLDOMParseError> error;
  EXPECT_EQ(doc->get_parseError(&error), S_OK);
  Failure f;
  BStr reason;
  error->get_errorCode(&f.code);
  error->get_reason(&reason);
  error->get_line(&f.line);
  error->get_linepos(&f.linepos);
  f.reason = reason.Text();
  return f;
}

// Loads text that must not load, and checks that nothing did.
Failure Refused(const std::wstring& text) {
  // Starting from a loaded document shows that a failed load discards the earlier content instead
  // of keeping it.
  ComPtr<IXMLDOMDocument> doc = Load(L"<PREVIOUS/>");
  // Starts as true, so the check for false proves that loadXML wrote the flag.
  VARIANT_BOOL ok = VARIANT_TRUE;
  // A refused text is S_FALSE, which is a success code in COM: SUCCEEDED would accept it, so the
  // exact value is compared.
  EXPECT_EQ(doc->loadXML(BStr(text).Get(), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ComPtr<IXMLDOMElement> root;
  EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
  EXPECT_EQ(Xml(doc), L"");
  Failure f = ParseErrorOf(doc);
  EXPECT_NE(f.code, 0);
  EXPECT_FALSE(f.reason.empty());
  return f;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before a test loads it. Binary mode keeps the bytes exactly as given.
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

TEST(DomLoading, DeclaredEncodingOfWideTextIsIgnored) {
  // The text is already decoded, so even a declaration naming an unknown encoding must not affect
  // it. The characters go beyond Latin-1 and the 16-bit range, so a real conversion to ISO-8859-1
  // would lose some.
  for (const wchar_t* encoding : {L"UTF-8", L"UTF-16", L"ISO-8859-1", L"windows-1252", L"Shift_JIS", L"x-unknown"}) {
    SCOPED_TRACE(platform::WideToUtf8(encoding));
    ComPtr<IXMLDOMDocument> doc = Load(std::wstring(L"<?xml version=\"1.0\" encoding=\"") + encoding +
                                       L"\"?>\n<R A=\"\u00e9\u4e2d\">\u00fc\U0001F600</R>");
    // The serialised text has neither the declaration nor the line break after it.
    EXPECT_EQ(Xml(doc), L"<R A=\"\u00e9\u4e2d\">\u00fc\U0001F600</R>");
  }
}

TEST(DomLoading, FileBytesAreReadInTheirDeclaredEncoding) {
  WriteFile("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R A=\"\xE9\">\xFC</R>");
  WriteFile("bom.xml", "\xEF\xBB\xBF<R>\xC3\xBC</R>");
  for (const wchar_t* name : {L"latin1.xml", L"bom.xml"}) {
    ComPtr<IXMLDOMDocument> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(doc->load(Variant(name).Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // Both files hold the same letter in different bytes: FC in ISO-8859-1, and C3 BC in UTF-8
    // after a byte order mark. Finding U+00FC in both shows that each was decoded by its own rule.
    EXPECT_NE(Xml(doc).find(L"\u00fc</R>"), std::wstring::npos) << platform::WideToUtf8(Xml(doc));
  }
}

TEST(DomLoading, WhiteSpaceOnlyTextIsDropped) {
  ComPtr<IXMLDOMDocument> doc = Load(
      L"<R>\n  <A/>\r\n\t<B> x </B>\n  <C>   </C>\n  <P xml:space=\"preserve\"> <Q> </Q></P>\n</R>\n");
  // The three spaces in C vanish, so it is written as an empty element, while the spaces around x
  // stay because that text is not all white space. xml:space="preserve" on P also covers its
  // descendant Q.
  EXPECT_EQ(Xml(doc), L"<R><A/><B> x </B><C/><P xml:space=\"preserve\"> <Q> </Q></P></R>");
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(root->get_childNodes(&children), S_OK);
  LONG length = 0;
  children->get_length(&length);
  // A, B, C and P remain; white space between them would have added text nodes to the count.
  EXPECT_EQ(length, 4);
}

TEST(DomLoading, ParseErrorsLoadNothingAndSayWhy) {
  struct Case {
    const char* what;
    const wchar_t* text;
    LONG line;
  };
  const Case cases[] = {
      {"truncated", L"<R>\n<A>\n", 3},
      {"not XML", L"hello, world", 1},
      {"empty", L"", 1},
      {"mismatched end tag", L"<R>\n<A></B>\n</R>", 2},
      {"two document elements", L"<A/><B/>", 1},
      {"undeclared prefix", L"<p:A/>", 1},
      {"undefined entity", L"<R>&nbsp;</R>", 1},
      {"text after the element", L"<R/>tail", 1},
      {"bad character reference", L"<R>&#0;</R>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Failure f = Refused(c.text);
    EXPECT_EQ(f.line, c.line);
    EXPECT_GE(f.linepos, 0);
  }

  // A good load after a failure clears the error.
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_TRUE;
  ASSERT_EQ(doc->loadXML(BStr(L"<R>").Get(), &ok), S_FALSE);
  EXPECT_NE(ParseErrorOf(doc).code, 0);
  // The same document object is reused, since the point is that its error state is reset by the
  // next load.
  ASSERT_EQ(doc->loadXML(BStr(L"<R/>").Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  Failure f = ParseErrorOf(doc);
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.reason, L"");
}

TEST(DomLoading, UnreadableFileIsAFailedLoad) {
  ComPtr<IXMLDOMDocument> doc = Load(L"<PREVIOUS/>");
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc->load(Variant(L"no-such-file.xml").Get(), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Xml(doc), L"");
  Failure f = ParseErrorOf(doc);
  EXPECT_NE(f.code, 0);
  // The reason must name the file, so that the message alone tells which load failed.
  EXPECT_NE(f.reason.find(L"no-such-file.xml"), std::wstring::npos);

  WriteFile("broken.xml", "<MENU><ITEM></MENU>");
  EXPECT_EQ(doc->load(Variant(L"broken.xml").Get(), &ok), S_FALSE);
  EXPECT_EQ(ParseErrorOf(doc).line, 1);
  // An integer is not a usable source, and that is an error code, unlike the S_FALSE of a source
  // that cannot be read or parsed.
  EXPECT_EQ(doc->load(Variant(int32_t{7}).Get(), &ok), E_INVALIDARG);
}

// --- Hostile input -------------------------------------------------------------

TEST(DomHostileInput, DocumentTypesAreRefusedSoNoEntityIsExpanded) {
  const std::string secret = "the-secret-of-this-test";
  WriteFile("secret.txt", secret);
  // The file URLs below need an absolute path, so the current directory is put in front of the
  // file name.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::wstring path = platform::Utf8ToWide(std::string(here) + "/secret.txt");

  std::wstring laughs = L"<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // Each entity refers ten times to the one before, and lol1 to lol itself. Expanded, lol9 would
  // be 10^9 copies of a three-letter word, about 3 GB from a short text.
  for (int i = 1; i <= 9; ++i) {
    laughs += L"<!ENTITY lol" + std::to_wstring(i) + L" \"";
    for (int k = 0; k < 10; ++k) laughs += L"&lol" + (i > 1 ? std::to_wstring(i - 1) : std::wstring()) + L";";
    laughs += L"\">";
  }
  laughs += L"]><lolz>&lol9;</lolz>";

  struct Case {
    const char* what;
    std::wstring text;
  };
  const Case cases[] = {
      {"external entity to a local file",
       L"<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + path + L"\">]><r>&x;</r>"},
      {"external entity by relative path", L"<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]><r>&x;</r>"},
      {"parameter entity", L"<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + path + L"\"> %p;]><r/>"},
      {"external DTD over the network", L"<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>"},
      {"external DTD from a file", L"<!DOCTYPE r SYSTEM \"secret.txt\"><r/>"},
      {"billion laughs", laughs},
      {"attribute default from the DTD", L"<!DOCTYPE r [<!ATTLIST r a CDATA \"x\">]><r/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Failure f = Refused(c.text);
    EXPECT_EQ(f.reason, L"DTD is prohibited.");
    EXPECT_EQ(f.line, 1);
  }

  // The same from a file.
  WriteFile("xxe.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]>\n<r>&x;</r>");
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc->load(Variant(L"xxe.xml").Get(), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Xml(doc), L"");
  // The DOCTYPE is on the second line of this file, after the declaration.
  EXPECT_EQ(ParseErrorOf(doc).line, 2);
}

TEST(DomHostileInput, DeepNestingIsRefused) {
  auto nested = [](int depth) {
    std::wstring text;
    for (int i = 0; i < depth; ++i) text += L"<a>";
    for (int i = 0; i < depth; ++i) text += L"</a>";
    return text;
  };
  // Guards against a limit so strict that moderately nested documents fail as well.
  Load(nested(200));  // ordinary depths load
  Failure f = Refused(nested(100000));
  EXPECT_NE(f.reason.find(L"depth"), std::wstring::npos) << platform::WideToUtf8(f.reason);
}

TEST(DomHostileInput, OversizedTextIsRefused) {
  // libxml2's limit on a single text node stays on.
  const std::wstring big = L"<r>" + std::wstring(11 * 1024 * 1024, L'x') + L"</r>";
  Failure f = Refused(big);
  EXPECT_NE(f.reason.find(L"Huge"), std::wstring::npos) << platform::WideToUtf8(f.reason);
}

}  // namespace
