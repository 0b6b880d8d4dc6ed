// The XML DOM, XPath and XSLT interfaces of the original platform's XML
// library (version 6), as far as the system uses them. Implemented over
// libxml2 and libxslt; the classes are created through CoCreateInstance.
//
// Conventions: documents, nodes and lists are interface pointers; text comes
// and goes as BSTR; "absent" and "empty" stay distinct where the DOM tells
// them apart (getAttribute gives VT_NULL for an absent attribute).
// Selection uses XPath 1.0 and returns nodes in document order.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct IXMLDOMNode;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMElement;
struct IXMLDOMDocumentFragment;
struct IXMLDOMText;
struct IXMLDOMAttribute;
struct IXMLDOMParseError;
struct IXSLProcessor;

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_FRAGMENT = 11,
};

struct IXMLDOMNode : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C01}");
  using Base = IDispatch;
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // S_FALSE and null when there is none.
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
  // Attributes of an element; S_FALSE and null for other nodes.
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
  // Appends (moving it from where it stood); a fragment's children are moved
  // in its place and the fragment is left empty. out may be null.
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  virtual HRESULT insertBefore(IXMLDOMNode* child, VARIANT reference, IXMLDOMNode** out) = 0;
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  // Text content of the node and its descendants.
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT put_text(BSTR text) = 0;
  // Serialisation of the node: no declaration, double quotes, <X/> for an
  // empty element, non-ASCII kept as characters.
  virtual HRESULT get_xml(BSTR* xml) = 0;
  // XPath from this node; selectSingleNode gives S_FALSE and null when nothing matches.
  virtual HRESULT selectNodes(BSTR xpath, IXMLDOMNodeList** nodes) = 0;
  virtual HRESULT selectSingleNode(BSTR xpath, IXMLDOMNode** node) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C02}");
  using Base = IDispatch;
  virtual HRESULT get_length(LONG* length) = 0;
  // S_FALSE and null for an index out of range.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  // Iteration: the next node, S_FALSE and null at the end.
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C03}");
  using Base = IDispatch;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) = 0;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C04}");
  using Base = IXMLDOMNode;
  virtual HRESULT get_tagName(BSTR* name) = 0;
  // VT_BSTR with the value, or VT_NULL and S_FALSE when the attribute is absent.
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  // The value is turned into text (VariantChangeType to BSTR).
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT removeAttribute(BSTR name) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMAttribute : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C05}");
  using Base = IXMLDOMNode;
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_value(VARIANT* value) = 0;

 protected:
  ~IXMLDOMAttribute() = default;
};

struct IXMLDOMText : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C06}");
  using Base = IXMLDOMNode;

 protected:
  ~IXMLDOMText() = default;
};

struct IXMLDOMDocumentFragment : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C07}");
  using Base = IXMLDOMNode;

 protected:
  ~IXMLDOMDocumentFragment() = default;
};

struct IXMLDOMParseError : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C08}");
  using Base = IDispatch;
  // 0 when the last load succeeded.
  virtual HRESULT get_errorCode(LONG* code) = 0;
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* position) = 0;

 protected:
  ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C09}");
  using Base = IXMLDOMNode;
  // S_FALSE and null when the document has no element yet.
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
  virtual HRESULT createTextNode(BSTR text, IXMLDOMText** node) = 0;
  // Parses wide text (any declared encoding is ignored). On failure the
  // document is left empty, *ok is VARIANT_FALSE and the result S_FALSE; the
  // reason is in get_parseError. No DTD, no external entity, no network.
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) = 0;
  // Loads from a file path (VT_BSTR); the same rules as loadXML.
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* ok) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  // Loading is always synchronous; the flag is kept and reported.
  virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  // Writes the document to a file path (VT_BSTR), UTF-8 with a declaration.
  virtual HRESULT save(VARIANT destination) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXSLTemplate : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C0A}");
  using Base = IDispatch;
  // Compiles the stylesheet document (a free-threaded or ordinary DOM document).
  virtual HRESULT putref_stylesheet(IXMLDOMNode* stylesheet) = 0;
  virtual HRESULT createProcessor(IXSLProcessor** processor) = 0;

 protected:
  ~IXSLTemplate() = default;
};

struct IXSLProcessor : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8C0B}");
  using Base = IDispatch;
  // The document to transform (VT_UNKNOWN or VT_DISPATCH holding a DOM node).
  virtual HRESULT put_input(VARIANT input) = 0;
  virtual HRESULT addParameter(BSTR name, VARIANT value, BSTR namespace_uri) = 0;
  virtual HRESULT transform(VARIANT_BOOL* done) = 0;
  // The result as text (VT_BSTR), in the stylesheet's output method.
  virtual HRESULT get_output(VARIANT* output) = 0;

 protected:
  ~IXSLProcessor() = default;
};

inline constexpr CLSID CLSID_DOMDocument60 = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8D01}");
inline constexpr CLSID CLSID_FreeThreadedDOMDocument60 = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8D02}");
inline constexpr CLSID CLSID_XSLTemplate60 = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8D03}");
inline constexpr IID IID_IXMLDOMDocument = IXMLDOMDocument::kIid;
inline constexpr IID IID_IXMLDOMNode = IXMLDOMNode::kIid;
inline constexpr IID IID_IXMLDOMElement = IXMLDOMElement::kIid;
