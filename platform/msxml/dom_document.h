// DOM documents (DOMDocument60 and FreeThreadedDOMDocument60) and their
// parse error. Internal to platform/msxml.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "com/object.h"
#include "msxml/dom_node.h"
#include "msxml/msxml.h"
#include "msxml/xml_parser.h"

namespace platform::msxml {

// A document is used by one thread at a time, the free-threaded kind too.
class CDOMDocument final : public DomNode<CDOMDocument, IXMLDOMDocument> {
 public:
  // A new document (empty once FinalConstruct has run).
  CDOMDocument() : DomNode(nullptr) {}
  // Another wrapper of an existing document (a node's owner document).
  explicit CDOMDocument(xmlDocPtr doc) : DomNode(reinterpret_cast<xmlNodePtr>(doc)) {}
  HRESULT FinalConstruct();

  HRESULT get_documentElement(IXMLDOMElement** element) override;
  HRESULT createElement(BSTR name, IXMLDOMElement** element) override;
  HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) override;
  HRESULT createTextNode(BSTR text, IXMLDOMText** node) override;
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) override;
  HRESULT load(VARIANT source, VARIANT_BOOL* ok) override;
  HRESULT get_parseError(IXMLDOMParseError** error) override;
  HRESULT get_async(VARIANT_BOOL* async) override;
  HRESULT put_async(VARIANT_BOOL async) override;
  HRESULT save(VARIANT destination) override;

 private:
  ~CDOMDocument() override = default;
  xmlDocPtr Doc() const { return reinterpret_cast<xmlDocPtr>(XmlNode()); }
  // Takes the parsed tree, or an empty one when the text did not load.
  HRESULT Take(ParseResult parsed, VARIANT_BOOL* ok);

  VARIANT_BOOL async_ = VARIANT_TRUE;
  ParseError parse_error_;
};

class CDOMParseError final : public com::ComObject<CDOMParseError, IXMLDOMParseError> {
 public:
  explicit CDOMParseError(ParseError error) : error_(std::move(error)) {}
  HRESULT get_errorCode(LONG* code) override;
  HRESULT get_reason(BSTR* reason) override;
  HRESULT get_line(LONG* line) override;
  HRESULT get_linepos(LONG* position) override;

 private:
  ~CDOMParseError() override = default;
  ParseError error_;
};

}  // namespace platform::msxml
