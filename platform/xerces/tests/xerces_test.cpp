/*
 * Tests reading and writing XML through platform::xerces, with the library's hold count and the
 * text conversions. Small builders generate the hostile documents, which are first checked for a
 * null result with an error text and then, for some, parsed again in child processes under a
 * memory limit. The write tests compare serialised text exactly or parse it back. Live documents
 * hold the library, so a test that left one alive would break the test that expects the count to
 * start at 0.
 */
#include "xerces/xerces.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>

#include <fstream>
#include <functional>
#include <string>

#include "testing/bounded.h"

namespace {

namespace x = platform::xerces;
using namespace XERCES_CPP_NAMESPACE;

std::string Repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Nested(2) is "<a><a></a></a>": the depth counts elements, the root included.
std::string Nested(int depth) { return Repeat("<a>", depth) + Repeat("</a>", depth); }

// The classic billion-laughs document: ten levels of ten references each.
std::string EntityBomb() {
  // Each entity is ten references to the one before, so e9 stands for 10^9 copies of a
  // three-character text, while the document itself stays below 1 KB.
  std::string doc = "<!DOCTYPE a [<!ENTITY e0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " \"" + Repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
  }
  return doc + "]><a>&e9;</a>";
}

// A document that names a local file as an external entity; the file holds
// a marker that must never reach the tree.
std::string ExternalEntityDocument() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return {};
  const std::string path = std::string(cwd) + "/secret.txt";
  // The file really exists, so a refusal cannot be confused with a missing file. The temporary
  // stream closes at the end of this statement, before the document is parsed.
  std::ofstream(path) << "SECRET-MARKER";
  return "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + path + "\">]><a>&e;</a>";
}

// Expects the parse to fail and hands back the error text. The failure message quotes at most 200
// characters, as some documents are hundreds of kilobytes long.
std::string ParseError(const std::string& doc) {
  std::string error;
  auto parsed = x::ParseDocument(doc, {}, &error);
  EXPECT_EQ(parsed, nullptr) << doc.substr(0, 200);
  return error;
}

std::string Text(const XMLCh* text) { return x::FromXmlText(text); }

x::ParseOptions MaxDepth(size_t depth) {
  x::ParseOptions options;
  options.max_depth = depth;
  return options;
}

TEST(XercesLibrary, HoldsAreCountedAndTheLibraryOutlivesTheLastOne) {
  ASSERT_EQ(x::HoldCount(), 0);
  EXPECT_FALSE(x::Terminate()) << "no hold to release";
  EXPECT_EQ(x::HoldCount(), 0);

  EXPECT_TRUE(x::Initialize());
  // False although the hold is counted: true is reported for the first hold only, just as
  // Terminate reports true only when it releases the last.
  EXPECT_FALSE(x::Initialize());
  EXPECT_EQ(x::HoldCount(), 2);
  EXPECT_FALSE(x::Terminate());
  EXPECT_TRUE(x::Terminate());
  EXPECT_EQ(x::HoldCount(), 0);

  // Xerces itself stays set up: documents still parse and are written.
  auto parsed = x::ParseDocument("<a/>");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(x::HoldCount(), 1) << "a live document holds the library";
  parsed.reset();
  // Destroying the document gives back its hold, so callers need no Terminate of their own for a
  // parse.
  EXPECT_EQ(x::HoldCount(), 0);
  EXPECT_EQ(x::OutputDocument("a").Serialize(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>");
}

TEST(XercesParse, ReadsElementsAttributesAndText) {
  auto parsed = x::ParseDocument(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root kind=\"t&amp;x\"><item>caf\xC3\xA9 &lt;1&gt;</item></root>\n",
      x::ParseOptions{"KestrovaDocument"});
  ASSERT_NE(parsed, nullptr);
  const DOMElement* root = parsed->Root();
  EXPECT_EQ(Text(root->getTagName()), "root");
  EXPECT_EQ(Text(root->getAttribute(u"kind")), "t&x");
  // No white space stands between the two start tags, so the first child is the item element and
  // not a text node.
  const DOMNode* item = root->getFirstChild();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Text(item->getFirstChild()->getNodeValue()), "caf\xC3\xA9 <1>");
}

TEST(XercesParse, HonoursTheDeclaredEncoding) {
  // A lone 0xE9 byte is not valid UTF-8, so this passes only if the declaration decides the
  // decoding. The text comes back as the two UTF-8 bytes C3 A9.
  auto parsed = x::ParseDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(Text(parsed->Root()->getTextContent()), "caf\xC3\xA9");
}

TEST(XercesParse, PredefinedEntitiesAndCharacterReferencesAreNotExpansions) {
  // Far more references than the expansion limit: they are plain characters.
  auto parsed = x::ParseDocument("<a>" + Repeat("&amp;&lt;&#65;", 500) + "</a>");
  ASSERT_NE(parsed, nullptr);
  // All 1500 references (three kinds, 500 times) must come back as one character each.
  EXPECT_EQ(Text(parsed->Root()->getTextContent()), Repeat("&<A", 500));
}

// The bound is inclusive: 64 levels pass by default, and with a bound of 10, 10 pass and 11 fail.
// In the last document the deepest path is r, a, b, so a bound of 3 is enough for 1000 siblings.
TEST(XercesParse, DepthUpToTheBoundIsAccepted) {
  EXPECT_NE(x::ParseDocument(Nested(64)), nullptr);
  EXPECT_NE(x::ParseDocument(Nested(10), MaxDepth(10)), nullptr);
  EXPECT_EQ(x::ParseDocument(Nested(11), MaxDepth(10)), nullptr);
  // Siblings do not add up to depth.
  EXPECT_NE(x::ParseDocument("<r>" + Repeat("<a><b/></a>", 1000) + "</r>", MaxDepth(3)), nullptr);
}

// The document is a function, so each one is built only when its case runs.
struct Hostile {
  const char* name;
  std::function<std::string()> document;
  const char* reason;  // a fragment of the error text
};

TEST(XercesParse, RejectsHostileAndBrokenDocumentsAsAWhole) {
  const Hostile cases[] = {
      {"truncated", [] { return std::string("<a><b>text</b><c"); }, "end of input"},
      {"trailing markup", [] { return std::string("<a/><b/>"); }, ""},
      {"trailing text", [] { return std::string("<a/>junk"); }, ""},
      {"empty", [] { return std::string(); }, ""},
      {"not xml", [] { return std::string("hello"); }, ""},
      {"mismatched tags", [] { return std::string("<a><b></a></b>"); }, ""},
      {"external entity", ExternalEntityDocument, "external resource refused"},
      {"external dtd", [] { return std::string("<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/x.dtd\"><a/>"); },
       "external resource refused: http://127.0.0.1:9/x.dtd"},
      {"parameter entity",
       [] { return std::string("<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/hostname\"> %p;]><a/>"); },
       "external resource refused"},
      {"entity bomb", EntityBomb, "entity expansions"},
      {"100000 deep", [] { return Nested(100000); }, "nested deeper than 64"},
      {"deep through an entity",
       [] {
         // The character references turn into angle brackets when the entity is declared, so its
         // text becomes 100 nested b elements, 101 levels with the root. The source shows only one
         // level and one entity reference, so depth has to be counted after expansion.
         return "<!DOCTYPE a [<!ENTITY e \"" + Repeat("&#60;b&#62;", 100) + Repeat("&#60;/b&#62;", 100) +
                "\">]><a>&e;</a>";
       },
       "nested deeper than 64"},
  };
  for (const Hostile& c : cases) {
    // Names the case in a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    const std::string error = ParseError(c.document());
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Each parse runs in a fresh process, whose peak memory shows what the parse
// itself needed.
void ExpectRejectedInBoundedMemory(const std::function<std::string()>& make, long limit_kb) {
  // Made ahead of the bounded run, so the measured callback contains only the parse.
  const std::string doc = make();
  // The child must exit with code 0 and also print "passed=1" to its error output. The hold taken
  // by Initialize belongs to the child and leaves this process's count alone.
  EXPECT_EXIT(platform::testing::RunBoundedAndExit([] { x::Initialize(); },
                                                   [&] { return x::ParseDocument(doc) == nullptr; }, limit_kb),
              ::testing::ExitedWithCode(0), "passed=1");
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(XercesParseDeathTest, HostileDocumentsFailFastInBoundedMemory) {
  // Unbounded, the bomb expands to 3 GB and the deep document builds a tree
  // of some 60 MB; rejected, each needs about a megabyte.
  constexpr long kLimitKb = 16 * 1024;
  ExpectRejectedInBoundedMemory(EntityBomb, kLimitKb);
  ExpectRejectedInBoundedMemory([] { return Nested(100000); }, kLimitKb);
  ExpectRejectedInBoundedMemory(ExternalEntityDocument, kLimitKb);
  // The whole text has 700000 characters. The cut keeps all 100000 start tags (300000 characters)
  // and 37500 end tags, so the input is both too deep and truncated.
  ExpectRejectedInBoundedMemory([] { return Nested(100000).substr(0, 450000); }, kLimitKb);
}

TEST(XercesWrite, DeclarationLineFeedThenTheDocumentOnOneLine) {
  x::OutputDocument doc("KestrovaDocument");
  doc.SetAttribute(doc.Root(), "protocol", "CAP");
  auto* command = doc.AddElement(doc.Root(), "command");
  doc.SetAttribute(command, "commandType", "x");
  doc.AddTextElement(command, "id", "42");
  doc.AddTextElement(command, "empty", "");
  EXPECT_EQ(doc.Serialize(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<KestrovaDocument protocol=\"CAP\"><command commandType=\"x\"><id>42</id><empty/></command>"
            "</KestrovaDocument>");
}

TEST(XercesWrite, ValuesCannotInjectMarkupAndReadBackUnchanged) {
  // Covers quotes, markup, the end of a CDATA section and a character outside the 16-bit range. A
  // parser turns a raw tab or line feed in an attribute into a space and a raw carriage return
  // into a line feed, so these survive only as character references.
  const std::string hostile = "a\"b'c<d>&e]]>\tf\ng\r</id><x y=\"1\"/>caf\xC3\xA9 \xF0\x9F\x98\x80";
  x::OutputDocument doc("r");
  doc.SetAttribute(doc.Root(), "v", hostile);
  doc.AddTextElement(doc.Root(), "id", hostile);
  const std::string text = doc.Serialize();
  // No element written here has a name starting with x, so a match could only come from an
  // unescaped value.
  EXPECT_EQ(text.find("<x"), std::string::npos) << text;

  auto parsed = x::ParseDocument(text);
  ASSERT_NE(parsed, nullptr) << text;
  EXPECT_EQ(Text(parsed->Root()->getAttribute(u"v")), hostile);
  // A single child shows that the end tag inside the value did not close the element early.
  EXPECT_EQ(parsed->Root()->getChildNodes()->getLength(), 1u);
  EXPECT_EQ(Text(parsed->Root()->getFirstChild()->getTextContent()), hostile);
}

TEST(XercesWrite, ACharacterXmlCannotCarryFailsTheWrite) {
  x::OutputDocument in_text("r");
  in_text.AddTextElement(in_text.Root(), "id", std::string("a\x01z"));
  // XML 1.0 allows no control character below 0x20 except tab, line feed and carriage return, not
  // even as a reference. Adding the value succeeds; the error comes when the document is written.
  EXPECT_THROW(in_text.Serialize(), x::XmlError);

  x::OutputDocument in_attribute("r");
  in_attribute.SetAttribute(in_attribute.Root(), "v", "a\x1Fz");
  EXPECT_THROW(in_attribute.Serialize(), x::XmlError);

  // Xerces' texts end at a NUL: refused rather than cut short.
  x::OutputDocument with_nul("r");
  // The explicit length 3 matters: built from the literal alone, the string would end before the
  // NUL. Here the error comes from the setter, before any writing.
  EXPECT_THROW(with_nul.SetAttribute(with_nul.Root(), "v", std::string("a\0z", 3)), x::XmlError);
  EXPECT_THROW(with_nul.AddTextElement(with_nul.Root(), "v", std::string("a\0z", 3)), x::XmlError);
}

TEST(XercesWrite, ANameThatIsNotAnXmlNameRaises) {
  x::OutputDocument doc("r");
  // The name is rejected by Xerces itself, so callers see its DOMException and not XmlError.
  EXPECT_THROW(doc.AddElement(doc.Root(), "a b"), DOMException);
}

TEST(XercesText, ConvertsUtf8ToUtf16AndBack) {
  // One character for each UTF-8 length from one to four bytes. The last needs a surrogate pair,
  // so 10 bytes become 5 UTF-16 units.
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u16string utf16 = x::ToXmlText(text);
  EXPECT_EQ(utf16, u"A\u00E9\u20AC\U0001F600");
  EXPECT_EQ(x::FromXmlText(utf16.c_str()), text);
  EXPECT_EQ(x::FromXmlText(nullptr), "");
  // 0xFF never occurs in UTF-8; an invalid byte becomes the replacement character instead of
  // raising an error.
  EXPECT_EQ(x::ToXmlText("\xFF"), u"\uFFFD");
}

}  // namespace
