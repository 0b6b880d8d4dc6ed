/*
 * Implements the document object on top of a libxml2 tree, and the object that reports its parse
 * error. Both loading methods parse text into a ParseResult and pass it to Take, which swaps the
 * wrapper to the new tree and stores the error for get_parseError. The create methods make nodes
 * for the current document and hand them out through WrapNode. Work that may throw runs inside
 * Shell, so failures leave as HRESULTs.
 */
#include "msxml/dom_document.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "msxml/com_shell.h"
#include "msxml/node_operations.h"
#include "msxml/xml_tree.h"
#include "text/wtext.h"

namespace platform::msxml {
namespace {

// The platform's code for a load whose source cannot be opened.
constexpr LONG kSourceNotFound = static_cast<LONG>(0x800C0006u);

// Accepts only a plain BSTR holding a non-empty path; any other variant type is E_INVALIDARG.
HRESULT PathOf(const VARIANT& source, std::string* path) {
  if (source.vt != VT_BSTR) return E_INVALIDARG;
  *path = ToXmlText(source.bstrVal);
  return path->empty() ? E_INVALIDARG : S_OK;
}

}  // namespace

// Does what the default constructor cannot, since allocating the tree may fail and needs an
// HRESULT. Until it has run, Doc() is null.
HRESULT CDOMDocument::FinalConstruct() {
  xmlDocPtr doc = XmlTree::NewDocument();
  if (doc == nullptr) return E_OUTOFMEMORY;
  // libxml2 lays out the leading fields of documents and nodes alike, so a document can be held as
  // a node.
  Rebind(reinterpret_cast<xmlNodePtr>(doc));
  return S_OK;
}

// Success depends on the error code alone: 0 gives S_OK, anything else S_FALSE with ok false. If
// no document can be made, the old tree and old error both stay.
HRESULT CDOMDocument::Take(ParseResult parsed, VARIANT_BOOL* ok) {
  xmlDocPtr doc = parsed.doc ? XmlTree::Adopt(parsed.doc) : XmlTree::NewDocument();
  if (doc == nullptr) return E_OUTOFMEMORY;
  Rebind(reinterpret_cast<xmlNodePtr>(doc));
  parse_error_ = std::move(parsed.error);
  const bool loaded = parse_error_.code == 0;
  *ok = loaded ? VARIANT_TRUE : VARIANT_FALSE;
  return loaded ? S_OK : S_FALSE;
}

HRESULT CDOMDocument::get_documentElement(IXMLDOMElement** element) {
  if (element == nullptr) return E_POINTER;
  return WrapNode(xmlDocGetRootElement(Doc()), element);
}

// The out pointer is cleared before Shell, here and in the other create methods, so the caller
// finds null if the work throws.
HRESULT CDOMDocument::createElement(BSTR name, IXMLDOMElement** element) {
  if (element == nullptr) return E_POINTER;
  *element = nullptr;
  return Shell([&] { return WrapNode(CreateElement(Doc(), ToXmlText(name)), element); });
}

HRESULT CDOMDocument::createDocumentFragment(IXMLDOMDocumentFragment** fragment) {
  if (fragment == nullptr) return E_POINTER;
  *fragment = nullptr;
  return Shell([&] { return WrapNode(CreateFragment(Doc()), fragment); });
}

HRESULT CDOMDocument::createTextNode(BSTR text, IXMLDOMText** node) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  return Shell([&] { return WrapNode(CreateTextNode(Doc(), ToXmlText(text)), node); });
}

HRESULT CDOMDocument::loadXML(BSTR xml, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  return Shell([&] {
    // The text arrives wide, so whatever encoding it declares is not the one
    // its bytes are in now.
    return Take(ParseXml(ToXmlText(xml), "UTF-8"), ok);
  });
}

// An unusable argument leaves the current document as it was. A file that cannot be opened goes
// through Take instead, so the old content is replaced by an empty document and the call returns
// S_FALSE.
HRESULT CDOMDocument::load(VARIANT source, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  return Shell([&] {
    std::string path;
    if (HRESULT hr = PathOf(source, &path); FAILED(hr)) return hr;
    // Read here rather than by libxml2, which would also take URLs.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) {
      ParseResult missing;
      missing.error = {kSourceNotFound, L"Cannot open " + Utf8ToWide(path) + L": " + Utf8ToWide(std::strerror(errno)),
                       0, 0};
      return Take(std::move(missing), ok);
    }
    // No encoding is given, unlike in loadXML, because these are the file's own bytes.
    return Take(ParseXml(bytes.str(), nullptr), ok);
  });
}

// The error object has its own copy, so a later load does not change one already handed out.
HRESULT CDOMDocument::get_parseError(IXMLDOMParseError** error) {
  if (error == nullptr) return E_POINTER;
  *error = CDOMParseError::Create(parse_error_);
  return *error ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDOMDocument::get_async(VARIANT_BOOL* async) {
  if (async == nullptr) return E_POINTER;
  *async = async_;
  return S_OK;
}

// Stores any nonzero value as VARIANT_TRUE, so 1 reads back as -1. The load methods do not consult
// the flag and have finished when they return.
HRESULT CDOMDocument::put_async(VARIANT_BOOL async) {
  async_ = async ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CDOMDocument::save(VARIANT destination) {
  return Shell([&] {
    std::string path;
    if (HRESULT hr = PathOf(destination, &path); FAILED(hr)) return hr;
    SaveDocument(Doc(), path);
    return S_OK;
  });
}

HRESULT CDOMParseError::get_errorCode(LONG* code) {
  if (code == nullptr) return E_POINTER;
  *code = error_.code;
  return S_OK;
}

HRESULT CDOMParseError::get_reason(BSTR* reason) {
  if (reason == nullptr) return E_POINTER;
  return ReturnText(error_.reason, reason);
}

HRESULT CDOMParseError::get_line(LONG* line) {
  if (line == nullptr) return E_POINTER;
  *line = error_.line;
  return S_OK;
}

HRESULT CDOMParseError::get_linepos(LONG* position) {
  if (position == nullptr) return E_POINTER;
  *position = error_.linepos;
  return S_OK;
}

}  // namespace platform::msxml
