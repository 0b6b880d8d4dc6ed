/*
 * Builds host messages as text, lists the element names of a serialised document and reads files
 * back as wide text, so that tests can compare plain strings and lists.
 */
#include "callpane/framework/tests/test_support.h"

#include <fstream>
#include <sstream>

#include "text/wtext.h"

namespace cti_test {

using platform::com::BStr;
using platform::com::ComPtr;

// Text that does not parse records a failure without stopping the test, and the caller gets an
// empty list.
std::vector<std::wstring> ChildNames(const std::wstring& xml) {
  std::vector<std::wstring> names;
  ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (!document || FAILED(document->loadXML(BStr(xml).Get(), &ok)) || ok != VARIANT_TRUE) {
    ADD_FAILURE() << "not a document: " << platform::WideToUtf8(xml);
    return names;
  }
  ComPtr<IXMLDOMElement> root;
  document->get_documentElement(&root);
  ComPtr<IXMLDOMNode> child;
  root->get_firstChild(&child);
  while (child) {
    BStr name;
    child->get_nodeName(&name);
    names.push_back(name.Text());
    ComPtr<IXMLDOMNode> next;
    child->get_nextSibling(&next);
    child = next;
  }
  return names;
}

namespace {
// Works in one pass over the input, so the ampersands it inserts are not escaped again: a<b
// becomes a&lt;b.
std::wstring Escape(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}
}  // namespace

std::wstring MessageXml(const std::wstring& id, const CTIStringMap& params) {
  std::wstring xml = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><MESSAGE ID=\"" + Escape(id) + L"\">\n";
  for (const auto& [name, value] : params) {
    xml += L"<PARAMETER NAME=\"" + Escape(name) + L"\" VALUE=\"" + Escape(value) + L"\"/>\n";
  }
  return xml + L"</MESSAGE>";
}

std::wstring ReadFileText(const std::wstring& path) {
  // Binary mode keeps line ends as they are in the file. If it cannot be opened nothing is copied
  // and the result is empty.
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return platform::Utf8ToWide(text.str());
}

}  // namespace cti_test
