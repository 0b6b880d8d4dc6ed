// Helpers for the XSLT tests.
#pragma once

#include <string>

#include "msxml/tests/dom_test_support.h"

namespace msxml_test {

// Compiles the document. Failures are recorded with EXPECT because ASSERT cannot be used in a
// function that returns a value, so execution goes on after one.
inline ComPtr<IXSLTemplate> NewTemplate(const ComPtr<IXMLDOMDocument>& style) {
  ComPtr<IXSLTemplate> xsl_template;
  EXPECT_EQ(xsl_template.CreateInstance(CLSID_XSLTemplate60), S_OK);
  EXPECT_EQ(xsl_template->putref_stylesheet(ComPtr<IXMLDOMNode>(style).Get()), S_OK);
  return xsl_template;
}

// A processor of the stylesheet text, loaded as the host loads it: into a
// free-threaded document.
inline ComPtr<IXSLProcessor> Processor(const std::wstring& stylesheet) {
  ComPtr<IXMLDOMDocument> style = NewDocument(CLSID_FreeThreadedDOMDocument60);
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(style->loadXML(BStr(stylesheet).Get(), &ok), S_OK);
  ComPtr<IXSLProcessor> processor;
  // The template is a temporary released after this statement, so the processor relies on its own
  // hold on the compiled stylesheet.
  EXPECT_EQ(NewTemplate(style)->createProcessor(&processor), S_OK);
  return processor;
}

// Reads the result of the latest transform, which must be a string.
inline std::wstring Output(const ComPtr<IXSLProcessor>& processor) {
  Variant output;
  EXPECT_EQ(processor->get_output(&output), S_OK);
  EXPECT_EQ(output.Type(), VT_BSTR);
  return output.ToText();
}

template <class I>
std::wstring Transform(const ComPtr<IXSLProcessor>& processor, const ComPtr<I>& input) {
  EXPECT_EQ(processor->put_input(Variant(static_cast<IUnknown*>(input.Get())).Get()), S_OK);
  VARIANT_BOOL done = VARIANT_FALSE;
  // The description is fetched only if the check fails, directly after the transform that set it.
  EXPECT_EQ(processor->transform(&done), S_OK) << platform::WideToUtf8(LastErrorDescription());
  EXPECT_EQ(done, VARIANT_TRUE);
  return Output(processor);
}

}  // namespace msxml_test
