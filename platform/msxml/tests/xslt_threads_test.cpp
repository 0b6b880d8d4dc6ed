/*
 * Checks that a single compiled template can be used by four threads at the same time, by counting
 * correct results per thread and comparing the counts after all have finished.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "msxml/tests/xslt_test_support.h"

using namespace msxml_test;

namespace {

// One compiled stylesheet serves transforms on several threads at once, each
// thread with its own processor and documents.
TEST(XsltThreads, OneTemplateServesSeveralThreads) {
  ComPtr<IXMLDOMDocument> style = NewDocument(CLSID_FreeThreadedDOMDocument60);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(style->loadXML(BStr(L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                L"<xsl:output method=\"html\"/><xsl:template match=\"/\"><p><xsl:value-of "
                                L"select=\"/R/@N\"/></p></xsl:template></xsl:stylesheet>")
                              .Get(),
                           &ok),
            S_OK);
  ComPtr<IXSLTemplate> xsl_template = NewTemplate(style);

  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  // Each thread writes only to its own element, so the counts need no lock.
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop variable changes while the thread runs.
    threads.emplace_back([&, t] {
      ComPtr<IXSLProcessor> processor;
      // Workers give up silently; the missing rounds then show up as a low count in the final
      // check.
      if (xsl_template->createProcessor(&processor) != S_OK) return;
      for (int i = 0; i < kRounds; ++i) {
        // The text is unique to thread and round, such as 2-17, so a result that strayed from
        // another thread cannot match.
        const std::wstring n = std::to_wstring(t) + L"-" + std::to_wstring(i);
        ComPtr<IXMLDOMDocument> doc;
        VARIANT_BOOL loaded = VARIANT_FALSE;
        if (doc.CreateInstance(CLSID_DOMDocument60) != S_OK ||
            doc->loadXML(BStr(L"<R N=\"" + n + L"\"/>").Get(), &loaded) != S_OK) {
          return;
        }
        VARIANT_BOOL done = VARIANT_FALSE;
        Variant output;
        if (processor->put_input(Variant(static_cast<IUnknown*>(doc.Get())).Get()) != S_OK ||
            processor->transform(&done) != S_OK || processor->get_output(&output) != S_OK) {
          return;
        }
        // The comparison adds 1 or 0; the line break is part of the HTML output.
        good[t] += output.ToText() == L"<p>" + n + L"</p>\n";
      }
    });
  }
  // Joining first makes the counts final before they are read.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], kRounds) << "thread " << t;
}

}  // namespace
