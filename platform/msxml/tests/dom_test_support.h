// Helpers shared by the XML layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "com/creation.h"
#include "com/support.h"
#include "msxml/msxml.h"
#include "text/wtext.h"

namespace msxml_test {

using platform::com::BStr;
using platform::com::ComPtr;
using platform::com::Variant;

// Creation is checked with EXPECT because the ASSERT macros return without a value, which does not
// compile in a function that has a result. Load, which also returns a pointer, uses EXPECT for the
// same reason.
inline ComPtr<IXMLDOMDocument> NewDocument(REFCLSID clsid = CLSID_DOMDocument60) {
  ComPtr<IXMLDOMDocument> doc;
  EXPECT_EQ(doc.CreateInstance(clsid), S_OK);
  return doc;
}

// A document loaded from text; the test fails when it does not load.
inline ComPtr<IXMLDOMDocument> Load(const std::wstring& text) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  // The text is converted to UTF-8 only for the failure message; loadXML receives the wide string
  // itself.
  EXPECT_EQ(doc->loadXML(BStr(text).Get(), &ok), S_OK) << "text: " << platform::WideToUtf8(text);
  EXPECT_EQ(ok, VARIANT_TRUE);
  return doc;
}

// Works for documents as well as nodes, since the template needs nothing of the interface but
// get_xml.
template <class I>
std::wstring Xml(const ComPtr<I>& node) {
  BStr xml;
  EXPECT_EQ(node->get_xml(&xml), S_OK);
  return xml.Text();
}

template <class I>
std::wstring Text(const ComPtr<I>& node) {
  BStr text;
  EXPECT_EQ(node->get_text(&text), S_OK);
  return text.Text();
}

inline ComPtr<IXMLDOMElement> CreateElement(const ComPtr<IXMLDOMDocument>& doc, const wchar_t* name) {
  ComPtr<IXMLDOMElement> element;
  EXPECT_EQ(doc->createElement(BStr(name).Get(), &element), S_OK) << platform::WideToUtf8(name);
  return element;
}

// The child is converted to IXMLDOMNode first, which is what appendChild takes, and a failed
// conversion stops here. An ASSERT leaves only this helper, so the calling test goes on after the
// failure.
template <class Parent, class Child>
void Append(const ComPtr<Parent>& parent, const ComPtr<Child>& child) {
  ComPtr<IXMLDOMNode> node(child);
  ASSERT_TRUE(node);
  ASSERT_EQ(parent->appendChild(node.Get(), nullptr), S_OK);
}

inline void SetAttribute(const ComPtr<IXMLDOMElement>& element, const wchar_t* name, const wchar_t* value) {
  ASSERT_EQ(element->setAttribute(BStr(name).Get(), Variant(value).Get()), S_OK);
}

// The description of the calling thread's error information.
inline std::wstring LastErrorDescription() { return platform::com::ComError(E_FAIL).Description(); }

}  // namespace msxml_test
