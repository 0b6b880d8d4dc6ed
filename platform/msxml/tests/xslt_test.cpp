/*
 * Exercises the stylesheet interfaces from compilation to output: the three output methods, reuse
 * of a compiled template, the inputs accepted, error reporting, and the ban on file access. The
 * usual path is a stylesheet text compiled by Processor, an input document given to Transform, and
 * the returned string compared whole, including line breaks. Tests that expect a failure call
 * put_input and transform themselves, because the helpers expect success. The last test writes
 * files to the working directory and therefore needs it to be writable.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "msxml/tests/dom_test_support.h"
#include "msxml/tests/xslt_test_support.h"

using namespace msxml_test;

namespace {

// For a NAME of Bob and items 1 and 2 this gives "Hello, Bob! [1,2]"; the position() test leaves
// out the comma after the last item. The blank between "!" and "[" sits in xsl:text because
// white-space-only text elsewhere in a stylesheet is dropped.
const wchar_t* const kTextStylesheet =
    L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    L"  <xsl:output method=\"text\"/>\n"
    L"  <xsl:template match=\"/\">Hello, <xsl:value-of select=\"/R/@NAME\"/>!<xsl:text> </xsl:text>[<xsl:for-each "
    L"select=\"//I\"><xsl:value-of select=\".\"/><xsl:if test=\"position() != last()\">,</xsl:if></xsl:for-each>]"
    L"</xsl:template>\n"
    L"</xsl:stylesheet>";

TEST(Xslt, TextOutput) {
  ComPtr<IXSLProcessor> processor = Processor(kTextStylesheet);
  EXPECT_EQ(Transform(processor, Load(L"<R NAME=\"Zo\u00eb\"><I>1</I><I>2</I></R>")), L"Hello, Zo\u00eb! [1,2]");
}

// Pins the HTML serialisation: br and input have no closing tag, checked is shortened to the bare
// attribute, and accented letters come out as characters, not entities. The serialiser ends the
// output with a line break.
TEST(Xslt, HtmlOutput) {
  ComPtr<IXSLProcessor> processor = Processor(
      L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      L"<xsl:output method=\"html\" indent=\"no\"/>"
      L"<xsl:template match=\"/\"><div class=\"ctiSoftphone\"><xsl:value-of select=\"/CTIUserInterface/@LOGGED_IN\"/>"
      L"<br/><input type=\"checkbox\" checked=\"checked\" title=\"\u00e9\"/>\u00e9 &amp; &lt;</div></xsl:template>"
      L"</xsl:stylesheet>");
  const std::wstring html = Transform(processor, Load(L"<CTIUserInterface LOGGED_IN=\"false\"/>"));
  EXPECT_EQ(html, L"<div class=\"ctiSoftphone\">false<br><input type=\"checkbox\" checked title=\"\u00e9\">\u00e9 &amp; &lt;</div>\n");
}

TEST(Xslt, XmlOutput) {
  ComPtr<IXSLProcessor> processor = Processor(
      L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      L"<xsl:template match=\"/\"><out><xsl:copy-of select=\"/R/I\"/></out></xsl:template>"
      L"</xsl:stylesheet>");
  EXPECT_EQ(Transform(processor, Load(L"<R><I a=\"\u00fc\">1</I><X/><I/></R>")),
            L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<out><I a=\"\u00fc\">1</I><I/></out>\n");
}

TEST(Xslt, CompiledOnceTransformedManyTimes) {
  ComPtr<IXMLDOMDocument> style = NewDocument(CLSID_FreeThreadedDOMDocument60);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(style->loadXML(BStr(kTextStylesheet).Get(), &ok), S_OK);
  ComPtr<IXSLTemplate> xsl_template = NewTemplate(style);

  // Changing the stylesheet document afterwards changes nothing.
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(style->get_documentElement(&root), S_OK);
  ComPtr<IXMLDOMNode> output;
  // With blank text dropped at load, the first child is the xsl:output element. If the template
  // still looked at this document, the results below would turn into XML with a declaration.
  ASSERT_EQ(root->get_firstChild(&output), S_OK);
  ASSERT_EQ(root->removeChild(output.Get(), nullptr), S_OK);

  ComPtr<IXSLProcessor> first, second;
  ASSERT_EQ(xsl_template->createProcessor(&first), S_OK);
  ASSERT_EQ(xsl_template->createProcessor(&second), S_OK);
  // The two processors take turns with different inputs, so any state shared through the template
  // would show up as the wrong name or list.
  for (int i = 0; i < 3; ++i) {
    const std::wstring n = std::to_wstring(i);
    EXPECT_EQ(Transform(first, Load(L"<R NAME=\"a" + n + L"\"/>")), L"Hello, a" + n + L"! []");
    EXPECT_EQ(Transform(second, Load(L"<R NAME=\"b" + n + L"\"><I>x</I></R>")), L"Hello, b" + n + L"! [x]");
  }
  // The processor keeps its input and its output until told otherwise.
  VARIANT_BOOL done = VARIANT_FALSE;
  // No new input is set, so this repeats the last round, where i was 2. The output is replaced,
  // not appended to.
  ASSERT_EQ(first->transform(&done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_EQ(Output(first), L"Hello, a2! []");

  // A processor keeps the stylesheet it was made with.
  xsl_template = nullptr;
  style = nullptr;
  EXPECT_EQ(Transform(second, Load(L"<R NAME=\"c\"/>")), L"Hello, c! []");
}

TEST(Xslt, InputMayBeAnEmptyDocumentOrAnElement) {
  ComPtr<IXSLProcessor> processor = Processor(kTextStylesheet);
  ComPtr<IXMLDOMDocument> empty = NewDocument();
  VARIANT_BOOL ok = VARIANT_TRUE;
  // The failed load returns S_FALSE and leaves a document without a root element. Both /R/@NAME
  // and //I then select nothing, which gives the empty name and brackets below.
  ASSERT_EQ(empty->loadXML(BStr(L"not xml").Get(), &ok), S_FALSE);
  EXPECT_EQ(Transform(processor, empty), L"Hello, ! []");

  ComPtr<IXMLDOMDocument> doc = Load(L"<TOP><R NAME=\"inner\"><I>1</I></R></TOP>");
  ComPtr<IXMLDOMNode> r;
  ASSERT_EQ(doc->selectSingleNode(BStr(L"/TOP/R").Get(), &r), S_OK);
  // The element is treated as the root of its own tree: /R/@NAME matches although R is a child of
  // TOP in its document.
  EXPECT_EQ(Transform(processor, r), L"Hello, inner! [1]");
}

TEST(Xslt, TheInputDocumentIsLeftAlone) {
  // xsl:strip-space makes libxslt take text out of the tree it transforms.
  ComPtr<IXSLProcessor> processor = Processor(
      L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      L"<xsl:strip-space elements=\"*\"/><xsl:output method=\"text\"/>"
      L"<xsl:template match=\"/\"><xsl:value-of select=\"count(//text())\"/></xsl:template>"
      L"</xsl:stylesheet>");
  // The tree is built by hand because loading the same markup as text would already drop the
  // blank, leaving nothing for the stylesheet to strip.
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> root = CreateElement(doc, L"R");
  ComPtr<IXMLDOMText> blank;
  ASSERT_EQ(doc->createTextNode(BStr(L"  ").Get(), &blank), S_OK);
  Append(root, blank);
  Append(doc, root);
  // The count of 0 shows that stripping did take place, without which the two checks after it
  // would prove nothing.
  EXPECT_EQ(Transform(processor, doc), L"0");
  EXPECT_EQ(Text(blank), L"  ");
  EXPECT_EQ(Xml(doc), L"<R>  </R>");
}

TEST(Xslt, FailuresAreErrorsWithAReason) {
  ComPtr<IXSLTemplate> xsl_template;
  ASSERT_EQ(xsl_template.CreateInstance(CLSID_XSLTemplate60), S_OK);
  ComPtr<IXSLProcessor> processor;
  // A template without a stylesheet has nothing to make a processor from.
  EXPECT_EQ(xsl_template->createProcessor(&processor), E_FAIL);
  EXPECT_FALSE(processor);

  // Each text is well-formed XML, so Load succeeds and the failure belongs to compilation: a root
  // that is no stylesheet, a malformed XPath expression, and an unknown instruction.
  const wchar_t* const broken[] = {
      L"<R/>",
      L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      L"<xsl:template match=\"/\"><xsl:value-of select=\"//[\"/></xsl:template></xsl:stylesheet>",
      L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      L"<xsl:no-such-instruction/></xsl:stylesheet>",
  };
  for (const wchar_t* text : broken) {
    SCOPED_TRACE(platform::WideToUtf8(text));
    ComPtr<IXMLDOMDocument> style = Load(text);
    EXPECT_EQ(xsl_template->putref_stylesheet(ComPtr<IXMLDOMNode>(style).Get()), E_FAIL);
    EXPECT_NE(LastErrorDescription(), L"");
  }
  EXPECT_EQ(xsl_template->putref_stylesheet(nullptr), E_INVALIDARG);

  ComPtr<IXSLProcessor> stops = Processor(
      L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      L"<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stopped here</xsl:message></xsl:template>"
      L"</xsl:stylesheet>");
  // It starts as true so that the check for false further down shows that a failed transform
  // clears it.
  VARIANT_BOOL done = VARIANT_TRUE;
  EXPECT_EQ(stops->transform(&done), E_FAIL);  // no input yet
  // The document and the Variant are temporaries that end with this statement, so the processor
  // must hold its own reference for the transform that follows.
  ASSERT_EQ(stops->put_input(Variant(static_cast<IUnknown*>(Load(L"<R/>").Get())).Get()), S_OK);
  EXPECT_EQ(stops->transform(&done), E_FAIL);
  EXPECT_EQ(done, VARIANT_FALSE);
  EXPECT_NE(LastErrorDescription().find(L"stopped here"), std::wstring::npos);

  // Input has to be an object; markup passed as a string is refused, not parsed.
  EXPECT_EQ(stops->put_input(Variant(L"<R/>").Get()), E_INVALIDARG);
  EXPECT_EQ(stops->addParameter(BStr(L"p").Get(), Variant(L"v").Get(), nullptr), E_NOTIMPL);
}

// --- Security ----------------------------------------------------------------

std::string Here() {
  char here[4096];
  // getcwd returns null on failure, for instance when the path does not fit the buffer.
  return getcwd(here, sizeof here) ? here : "";
}

TEST(XsltSecurity, StylesheetsNeitherReadNorWriteFiles) {
  // Each stream is a temporary, so the file is flushed and closed before the next statement runs.
  std::ofstream("secret.xml") << "<s>the-secret-of-this-test</s>";
  // This is a complete stylesheet, so a failing import or include below cannot be put down to its
  // content.
  std::ofstream("secret.xsl") << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:template match=\"/\">the-secret-of-this-test</xsl:template></xsl:stylesheet>";
  const std::wstring absolute = platform::Utf8ToWide("file://" + Here() + "/secret.xml");
  // The opening tag is left unclosed on purpose; each case appends its content and the end tag.
  // Without extension-element-prefixes the saxon and redirect elements would be copied as ordinary
  // output instead of being run as instructions.
  const std::wstring head = L"<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                            L"xmlns:saxon=\"http://icl.com/saxon\" xmlns:redirect=\"org.apache.xalan.xslt.extensions.Redirect\" "
                            L"extension-element-prefixes=\"saxon redirect\"><xsl:output method=\"text\"/>";

  // Reading through document(): nothing is read, whether the transform fails or not.
  for (const std::wstring& uri : {std::wstring(L"secret.xml"), absolute}) {
    SCOPED_TRACE(platform::WideToUtf8(uri));
    ComPtr<IXSLProcessor> processor =
        Processor(head + L"<xsl:template match=\"/\">[<xsl:value-of select=\"document('" + uri +
                  L"')\"/>]</xsl:template></xsl:stylesheet>");
    ASSERT_EQ(processor->put_input(Variant(static_cast<IUnknown*>(Load(L"<R/>").Get())).Get()), S_OK);
    VARIANT_BOOL done = VARIANT_FALSE;
    processor->transform(&done);
    EXPECT_EQ(Output(processor).find(L"the-secret"), std::wstring::npos);
  }

  // Importing or including another stylesheet file fails to compile.
  for (const wchar_t* element : {L"import", L"include"}) {
    ComPtr<IXSLTemplate> xsl_template;
    ASSERT_EQ(xsl_template.CreateInstance(CLSID_XSLTemplate60), S_OK);
    ComPtr<IXMLDOMDocument> style =
        Load(head + L"<xsl:" + element + L" href=\"secret.xsl\"/></xsl:stylesheet>");
    EXPECT_EQ(xsl_template->putref_stylesheet(ComPtr<IXMLDOMNode>(style).Get()), E_FAIL) << platform::WideToUtf8(element);
  }

  // Writing files: the forms libxslt knows.
  const wchar_t* const writers[] = {
      L"<xsl:document href=\"written-1.txt\" method=\"text\">x</xsl:document>",
      L"<saxon:output href=\"written-2.txt\" method=\"text\">x</saxon:output>",
      L"<redirect:write file=\"written-3.txt\">x</redirect:write>",
  };
  for (const wchar_t* writer : writers) {
    SCOPED_TRACE(platform::WideToUtf8(writer));
    // Compilation is expected to succeed, as Processor checks; the refusal comes only when the
    // instruction runs.
    ComPtr<IXSLProcessor> processor =
        Processor(head + L"<xsl:template match=\"/\">" + writer + L"done</xsl:template></xsl:stylesheet>");
    ASSERT_EQ(processor->put_input(Variant(static_cast<IUnknown*>(Load(L"<R/>").Get())).Get()), S_OK);
    VARIANT_BOOL done = VARIANT_TRUE;
    EXPECT_EQ(processor->transform(&done), E_FAIL);
    EXPECT_EQ(done, VARIANT_FALSE);
  }
  // The disk is checked as well, since an error status alone would not show that no file was
  // created before the failure.
  for (const char* name : {"written-1.txt", "written-2.txt", "written-3.txt"}) {
    EXPECT_NE(access(name, F_OK), 0) << name;
  }
}

}  // namespace
