// Costs of the DOM as the softphone uses it: rendering a document,
// parsing a MESSAGE, and transforming a softphone document to HTML.
#include <benchmark/benchmark.h>

#include <string>

#include "com/creation.h"
#include "com/support.h"
#include "msxml/msxml.h"
#include "testing/sandbox.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;
using platform::com::Variant;

ComPtr<IXMLDOMDocument> NewDocument() {
  ComPtr<IXMLDOMDocument> doc;
  platform::com::Check(doc.CreateInstance(CLSID_DOMDocument60));
  return doc;
}

// A root with lines of buttons, built the way the objects render themselves.
std::wstring Render(int lines) {
  // The return codes of the DOM calls here are not checked, so a failing call would show up only
  // as a wrong or shorter result.
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMDocumentFragment> fragment;
  doc->createDocumentFragment(&fragment);
  ComPtr<IXMLDOMElement> root;
  doc->createElement(BStr(L"CTIUserInterface").Get(), &root);
  root->setAttribute(BStr(L"LOGGED_IN").Get(), Variant(L"true").Get());
  // Each pass adds one line with four buttons, so the work grows linearly: 3 lines give 12 buttons
  // and 30 give 120.
  for (int i = 0; i < lines; ++i) {
    ComPtr<IXMLDOMElement> line;
    doc->createElement(BStr(L"CTILine").Get(), &line);
    line->setAttribute(BStr(L"LINE_NUMBER").Get(), Variant(int32_t{i}).Get());
    line->setAttribute(BStr(L"STATE").Get(), Variant(L"IDLE").Get());
    for (const wchar_t* id : {L"ANSWER", L"HOLD", L"RELEASE", L"TRANSFER"}) {
      // A fragment per button is part of the cost being measured; the markup would come out the
      // same without it.
      ComPtr<IXMLDOMDocumentFragment> button_fragment;
      doc->createDocumentFragment(&button_fragment);
      ComPtr<IXMLDOMElement> button;
      doc->createElement(BStr(L"CTIButton").Get(), &button);
      button->setAttribute(BStr(L"ID").Get(), Variant(id).Get());
      button->setAttribute(BStr(L"LABEL").Get(), Variant(L"Label \u00e9").Get());
      button_fragment->appendChild(ComPtr<IXMLDOMNode>(button).Get(), nullptr);
      // Appending a fragment moves its children and not the fragment itself, so the button becomes
      // a direct child of the line.
      line->appendChild(ComPtr<IXMLDOMNode>(button_fragment).Get(), nullptr);
    }
    root->appendChild(ComPtr<IXMLDOMNode>(line).Get(), nullptr);
  }
  // The root also goes through a fragment, and it becomes the document element when the fragment
  // is appended to the document.
  fragment->appendChild(ComPtr<IXMLDOMNode>(root).Get(), nullptr);
  doc->appendChild(ComPtr<IXMLDOMNode>(fragment).Get(), nullptr);
  BStr xml;
  doc->get_xml(&xml);
  return xml.Text();
}

// The benchmark argument is the number of lines. DoNotOptimize keeps the compiler from discarding
// the unused string.
void BM_RenderSoftphone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Render(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RenderSoftphone)->Arg(3)->Arg(30);

// The message is built once, before the timed loop, so only loading, selecting and reading are
// measured. It holds 40 PARAMETER elements, with names ending in key0 to key39.
void BM_ParseMessage(benchmark::State& state) {
  std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><MESSAGE ID=\"CONNECT\">\n";
  for (int i = 0; i < 40; ++i) {
    text += L"<PARAMETER NAME=\"/reqGeneral/key" + std::to_wstring(i) + L"\" VALUE=\"value " + std::to_wstring(i) +
            L"\"/>\n";
  }
  text += L"</MESSAGE>";
  const BStr message(text);
  for (auto _ : state) {
    // A new document per pass puts its creation and release inside the measured time.
    ComPtr<IXMLDOMDocument> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(message.Get(), &ok);
    ComPtr<IXMLDOMNodeList> parameters;
    doc->selectNodes(BStr(L"//PARAMETER").Get(), &parameters);
    LONG length = 0;
    parameters->get_length(&length);
    // Reads each value by index, as a consumer of the message would, so the cost of item access
    // and attribute lookup counts too.
    for (LONG i = 0; i < length; ++i) {
      ComPtr<IXMLDOMNode> node;
      parameters->get_item(i, &node);
      Variant value;
      // The list hands out plain nodes, and getAttribute belongs to the element interface, hence
      // the conversion for each item.
      ComPtr<IXMLDOMElement>(node)->getAttribute(BStr(L"VALUE").Get(), &value);
    }
  }
}
BENCHMARK(BM_ParseMessage);

// The stylesheet, the template object and the softphone text are prepared once outside the loop.
// Each pass then pays for parsing the input, creating a processor, transforming and fetching the
// output.
void BM_TransformToHtml(benchmark::State& state) {
  ComPtr<IXMLDOMDocument> style = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  style->loadXML(BStr(L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      L"<xsl:output method=\"html\"/><xsl:template match=\"/\"><div><xsl:for-each select=\"//CTIButton\">"
                      L"<button id=\"{@ID}\"><xsl:value-of select=\"@LABEL\"/></button></xsl:for-each></div>"
                      L"</xsl:template></xsl:stylesheet>")
                     .Get(),
                 &ok);
  ComPtr<IXSLTemplate> xsl_template;
  platform::com::Check(xsl_template.CreateInstance(CLSID_XSLTemplate60));
  platform::com::Check(xsl_template->putref_stylesheet(ComPtr<IXMLDOMNode>(style).Get()));
  // Three lines, the smaller size used by BM_RenderSoftphone, so the stylesheet's for-each emits
  // 12 button elements.
  const BStr softphone(Render(3));
  for (auto _ : state) {
    ComPtr<IXMLDOMDocument> doc = NewDocument();
    doc->loadXML(softphone.Get(), &ok);
    ComPtr<IXSLProcessor> processor;
    xsl_template->createProcessor(&processor);
    // The input is passed as an object in a variant, so the processor works on the loaded DOM and
    // not on text.
    processor->put_input(Variant(static_cast<IUnknown*>(doc.Get())).Get());
    VARIANT_BOOL done = VARIANT_FALSE;
    processor->transform(&done);
    Variant output;
    processor->get_output(&output);
  }
}
BENCHMARK(BM_TransformToHtml);

}  // namespace

// Written out in place of the library's main macro so that the sandbox exists before the first
// benchmark runs and is destroyed only after Shutdown.
int main(int argc, char** argv) {
  platform::testing::Sandbox sandbox;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
