// The DOM wrappers of libxml2 nodes: one class per kind of node, each holding
// only its node. Internal to platform/msxml.
#pragma once

#include <libxml/tree.h>

#include "com/object.h"
#include "msxml/msxml.h"

namespace platform::msxml {

// Answered by every DOM object of this layer: QueryInterface for it gives the
// object's DomNodeBase (with a reference on the object).
inline constexpr IID kDomNodeClassIid = MakeGuid("{5B1C2E31-8A4D-4C61-9E0A-7D2F4B6A8CF0}");

// The node behind a wrapper. A wrapper counts a reference on its node's
// document, so the whole document lives as long as any of its wrappers.
class DomNodeBase {
 public:
  xmlNodePtr XmlNode() const { return node_; }

 protected:
  explicit DomNodeBase(xmlNodePtr node);
  ~DomNodeBase();
  DomNodeBase(const DomNodeBase&) = delete;
  DomNodeBase& operator=(const DomNodeBase&) = delete;
  // Points the wrapper at another node (a document that loads anew).
  void Rebind(xmlNodePtr node);

 private:
  xmlNodePtr node_;
};

// The libxml2 node of one of this layer's DOM objects; null for a null
// pointer or a foreign object.
xmlNodePtr XmlNodeOf(IUnknown* object);

// A new wrapper of node, of the class that its type calls for, asked for iid;
// S_FALSE and null when node is null.
HRESULT WrapNode(xmlNodePtr node, REFIID iid, void** out);
template <class I>
HRESULT WrapNode(xmlNodePtr node, I** out) {
  return WrapNode(node, I::kIid, reinterpret_cast<void**>(out));
}

// The IXMLDOMNode operations on a node, as the COM shells all wrappers share.
namespace node_methods {
HRESULT GetNodeName(xmlNodePtr node, BSTR* name);
HRESULT GetNodeType(xmlNodePtr node, DOMNodeType* type);
HRESULT GetParentNode(xmlNodePtr node, IXMLDOMNode** parent);
HRESULT GetChildNodes(xmlNodePtr node, IXMLDOMNodeList** children);
HRESULT GetFirstChild(xmlNodePtr node, IXMLDOMNode** child);
HRESULT GetLastChild(xmlNodePtr node, IXMLDOMNode** child);
HRESULT GetNextSibling(xmlNodePtr node, IXMLDOMNode** sibling);
HRESULT GetPreviousSibling(xmlNodePtr node, IXMLDOMNode** sibling);
HRESULT GetAttributes(xmlNodePtr node, IXMLDOMNamedNodeMap** attributes);
HRESULT GetOwnerDocument(xmlNodePtr node, IXMLDOMDocument** document);
HRESULT AppendChild(xmlNodePtr node, IXMLDOMNode* child, IXMLDOMNode** out);
HRESULT InsertBefore(xmlNodePtr node, IXMLDOMNode* child, const VARIANT& reference, IXMLDOMNode** out);
HRESULT RemoveChild(xmlNodePtr node, IXMLDOMNode* child, IXMLDOMNode** out);
HRESULT HasChildNodes(xmlNodePtr node, VARIANT_BOOL* has);
HRESULT GetText(xmlNodePtr node, BSTR* text);
HRESULT PutText(xmlNodePtr node, BSTR text);
HRESULT GetXml(xmlNodePtr node, BSTR* xml);
HRESULT SelectNodes(xmlNodePtr node, BSTR xpath, IXMLDOMNodeList** nodes);
HRESULT SelectSingleNode(xmlNodePtr node, BSTR xpath, IXMLDOMNode** found);
}  // namespace node_methods

// Implements IXMLDOMNode for a wrapper class Derived that exposes Interface.
template <class Derived, class Interface>
class DomNode : public com::ComObject<Derived, Interface>, public DomNodeBase {
 public:
  HRESULT get_nodeName(BSTR* name) override { return node_methods::GetNodeName(XmlNode(), name); }
  HRESULT get_nodeType(DOMNodeType* type) override { return node_methods::GetNodeType(XmlNode(), type); }
  HRESULT get_parentNode(IXMLDOMNode** parent) override { return node_methods::GetParentNode(XmlNode(), parent); }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    return node_methods::GetChildNodes(XmlNode(), children);
  }
  HRESULT get_firstChild(IXMLDOMNode** child) override { return node_methods::GetFirstChild(XmlNode(), child); }
  HRESULT get_lastChild(IXMLDOMNode** child) override { return node_methods::GetLastChild(XmlNode(), child); }
  HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
    return node_methods::GetNextSibling(XmlNode(), sibling);
  }
  HRESULT get_previousSibling(IXMLDOMNode** sibling) override {
    return node_methods::GetPreviousSibling(XmlNode(), sibling);
  }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    return node_methods::GetAttributes(XmlNode(), attributes);
  }
  HRESULT get_ownerDocument(IXMLDOMDocument** document) override {
    return node_methods::GetOwnerDocument(XmlNode(), document);
  }
  HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    return node_methods::AppendChild(XmlNode(), child, out);
  }
  HRESULT insertBefore(IXMLDOMNode* child, VARIANT reference, IXMLDOMNode** out) override {
    return node_methods::InsertBefore(XmlNode(), child, reference, out);
  }
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    return node_methods::RemoveChild(XmlNode(), child, out);
  }
  HRESULT hasChildNodes(VARIANT_BOOL* has) override { return node_methods::HasChildNodes(XmlNode(), has); }
  HRESULT get_text(BSTR* text) override { return node_methods::GetText(XmlNode(), text); }
  HRESULT put_text(BSTR text) override { return node_methods::PutText(XmlNode(), text); }
  HRESULT get_xml(BSTR* xml) override { return node_methods::GetXml(XmlNode(), xml); }
  HRESULT selectNodes(BSTR xpath, IXMLDOMNodeList** nodes) override {
    return node_methods::SelectNodes(XmlNode(), xpath, nodes);
  }
  HRESULT selectSingleNode(BSTR xpath, IXMLDOMNode** node) override {
    return node_methods::SelectSingleNode(XmlNode(), xpath, node);
  }

  void* QueryExtraInterface(REFIID iid) {
    return iid == kDomNodeClassIid ? static_cast<DomNodeBase*>(this) : nullptr;
  }

 protected:
  explicit DomNode(xmlNodePtr node) : DomNodeBase(node) {}
  ~DomNode() override = default;
};

class CDOMElement final : public DomNode<CDOMElement, IXMLDOMElement> {
 public:
  explicit CDOMElement(xmlNodePtr node) : DomNode(node) {}
  HRESULT get_tagName(BSTR* name) override;
  HRESULT getAttribute(BSTR name, VARIANT* value) override;
  HRESULT setAttribute(BSTR name, VARIANT value) override;
  HRESULT removeAttribute(BSTR name) override;

 private:
  ~CDOMElement() override = default;
};

class CDOMAttribute final : public DomNode<CDOMAttribute, IXMLDOMAttribute> {
 public:
  explicit CDOMAttribute(xmlNodePtr node) : DomNode(node) {}
  HRESULT get_name(BSTR* name) override;
  HRESULT get_value(VARIANT* value) override;

 private:
  ~CDOMAttribute() override = default;
};

class CDOMText final : public DomNode<CDOMText, IXMLDOMText> {
 public:
  explicit CDOMText(xmlNodePtr node) : DomNode(node) {}

 private:
  ~CDOMText() override = default;
};

class CDOMDocumentFragment final : public DomNode<CDOMDocumentFragment, IXMLDOMDocumentFragment> {
 public:
  explicit CDOMDocumentFragment(xmlNodePtr node) : DomNode(node) {}

 private:
  ~CDOMDocumentFragment() override = default;
};

// Comments, CDATA sections and processing instructions.
class CDOMNode final : public DomNode<CDOMNode, IXMLDOMNode> {
 public:
  explicit CDOMNode(xmlNodePtr node) : DomNode(node) {}

 private:
  ~CDOMNode() override = default;
};

}  // namespace platform::msxml
