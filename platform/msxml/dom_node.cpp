/*
 * Wraps libxml2 nodes in COM objects and carries out the DOM operations on them. WrapNode turns a
 * node into a wrapper on the way out, and XmlNodeOf turns a caller's object back into its node on
 * the way in. The functions in node_methods check pointers, convert text and run the tree work
 * inside Shell, while the wrapper classes just forward to them. Each wrapper holds a reference
 * that keeps its node's document alive.
 */
#include "msxml/dom_node.h"

#include "com/support.h"
#include "msxml/com_shell.h"
#include "msxml/dom_document.h"
#include "msxml/dom_node_list.h"
#include "msxml/node_operations.h"
#include "msxml/xml_tree.h"

namespace platform::msxml {

DomNodeBase::DomNodeBase(xmlNodePtr node) : node_(node) {
  if (node_ != nullptr) XmlTree::AddRef(node_);
}

DomNodeBase::~DomNodeBase() {
  if (node_ != nullptr) XmlTree::Release(node_);
}

// The new reference is taken before the old one is released; in the other order, rebinding within
// one document could drop its last reference and free the node about to be stored.
void DomNodeBase::Rebind(xmlNodePtr node) {
  if (node != nullptr) XmlTree::AddRef(node);
  if (node_ != nullptr) XmlTree::Release(node_);
  node_ = node;
}

// Uses the private interface id as a type test, so a foreign object yields null. The node is
// borrowed: it is only good while the caller keeps the object or another wrapper of that document.
xmlNodePtr XmlNodeOf(IUnknown* object) {
  if (object == nullptr) return nullptr;
  void* base = nullptr;
  if (FAILED(object->QueryInterface(kDomNodeClassIid, &base)) || base == nullptr) return nullptr;
  // This cast is valid because QueryExtraInterface converts to DomNodeBase* before the pointer
  // becomes void*.
  xmlNodePtr node = static_cast<DomNodeBase*>(base)->XmlNode();
  object->Release();  // the caller holds the object
  return node;
}

namespace {

// Trades the reference that came with the new object for the one QueryInterface adds. If the
// interface is refused, the Release here disposes of the object.
template <class T>
HRESULT Hand(T* object, REFIID iid, void** out) {
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// A node to hand out as a child or sibling: attributes are never children.
xmlNodePtr AsChild(xmlNodePtr node) { return node != nullptr && IsChildNode(node) ? node : nullptr; }

}  // namespace

// The node's type picks the class. Null becomes S_FALSE with a null pointer, which lets the
// navigation methods below pass on a missing neighbour without a check.
HRESULT WrapNode(xmlNodePtr node, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (node == nullptr) return S_FALSE;
  switch (node->type) {
    case XML_ELEMENT_NODE: return Hand(CDOMElement::Create(node), iid, out);
    case XML_ATTRIBUTE_NODE: return Hand(CDOMAttribute::Create(node), iid, out);
    case XML_TEXT_NODE: return Hand(CDOMText::Create(node), iid, out);
    case XML_DOCUMENT_FRAG_NODE: return Hand(CDOMDocumentFragment::Create(node), iid, out);
    case XML_DOCUMENT_NODE: return Hand(CDOMDocument::Create(reinterpret_cast<xmlDocPtr>(node)), iid, out);
    default: return Hand(CDOMNode::Create(node), iid, out);
  }
}

namespace node_methods {

HRESULT GetNodeName(xmlNodePtr node, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  return Shell([&] { return ReturnText(FromXmlText(NodeName(node)), name); });
}

HRESULT GetNodeType(xmlNodePtr node, DOMNodeType* type) {
  if (type == nullptr) return E_POINTER;
  *type = NodeType(node);
  return S_OK;
}

// The parent of the root element is the document node, so it comes out as a document wrapper; a
// document has no parent and gives S_FALSE.
HRESULT GetParentNode(xmlNodePtr node, IXMLDOMNode** parent) {
  if (parent == nullptr) return E_POINTER;
  // An attribute has no parent in the DOM; its element is not one.
  return WrapNode(node->type == XML_ATTRIBUTE_NODE ? nullptr : node->parent, parent);
}

HRESULT GetChildNodes(xmlNodePtr node, IXMLDOMNodeList** children) {
  if (children == nullptr) return E_POINTER;
  *children = CDOMNodeList::Create(node);
  return *children ? S_OK : E_OUTOFMEMORY;
}

// libxml2 keeps an element's attributes in a separate list, so they cannot turn up here.
HRESULT GetFirstChild(xmlNodePtr node, IXMLDOMNode** child) {
  if (child == nullptr) return E_POINTER;
  return WrapNode(node->children, child);
}

HRESULT GetLastChild(xmlNodePtr node, IXMLDOMNode** child) {
  if (child == nullptr) return E_POINTER;
  return WrapNode(node->last, child);
}

// libxml2 links attributes through next and prev as well, so the starting node is tested first: an
// attribute reports no sibling rather than the next attribute.
HRESULT GetNextSibling(xmlNodePtr node, IXMLDOMNode** sibling) {
  if (sibling == nullptr) return E_POINTER;
  return WrapNode(IsChildNode(node) ? AsChild(node->next) : nullptr, sibling);
}

HRESULT GetPreviousSibling(xmlNodePtr node, IXMLDOMNode** sibling) {
  if (sibling == nullptr) return E_POINTER;
  return WrapNode(IsChildNode(node) ? AsChild(node->prev) : nullptr, sibling);
}

// An element without attributes still gets a map; only other kinds of node give S_FALSE.
HRESULT GetAttributes(xmlNodePtr node, IXMLDOMNamedNodeMap** attributes) {
  if (attributes == nullptr) return E_POINTER;
  *attributes = nullptr;
  if (node->type != XML_ELEMENT_NODE) return S_FALSE;
  *attributes = CDOMNamedNodeMap::Create(node);
  return *attributes ? S_OK : E_OUTOFMEMORY;
}

// A document has no owner, although libxml2 sets its doc field to the document itself; hence the
// separate test.
HRESULT GetOwnerDocument(xmlNodePtr node, IXMLDOMDocument** document) {
  if (document == nullptr) return E_POINTER;
  const bool is_document = node->type == XML_DOCUMENT_NODE;
  return WrapNode(is_document ? nullptr : reinterpret_cast<xmlNodePtr>(node->doc), document);
}

// Both arguments are resolved to nodes before the tree is touched, so a null or foreign child
// fails with nothing changed.
HRESULT InsertBefore(xmlNodePtr node, IXMLDOMNode* child, const VARIANT& reference, IXMLDOMNode** out) {
  if (out != nullptr) *out = nullptr;
  xmlNodePtr child_node = XmlNodeOf(child);
  if (child_node == nullptr) return E_INVALIDARG;
  xmlNodePtr reference_node = nullptr;
  switch (reference.vt) {
    // An empty or null variant, or a null pointer in an object variant, leaves the reference null,
    // which is how AppendChild asks for the end of the list. A foreign object is refused instead
    // of being treated as null.
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (reference.punkVal != nullptr) {
        reference_node = XmlNodeOf(reference.punkVal);
        if (reference_node == nullptr) return E_INVALIDARG;
      }
      break;
    default:
      return E_INVALIDARG;
  }
  return Shell([&] {
    InsertChild(node, child_node, reference_node);
    if (out != nullptr) {
      // The caller gets the same object back with a reference of its own. This comes after the
      // insertion, so out stays null if that throws.
      child->AddRef();
      *out = child;
    }
    return S_OK;
  });
}

HRESULT AppendChild(xmlNodePtr node, IXMLDOMNode* child, IXMLDOMNode** out) {
  VARIANT none;
  // Leaves the variant as VT_EMPTY, which InsertBefore takes as no reference node.
  VariantInit(&none);
  return InsertBefore(node, child, none, out);
}

HRESULT RemoveChild(xmlNodePtr node, IXMLDOMNode* child, IXMLDOMNode** out) {
  if (out != nullptr) *out = nullptr;
  xmlNodePtr child_node = XmlNodeOf(child);
  if (child_node == nullptr) return E_INVALIDARG;
  return Shell([&] {
    // The qualifier is needed because the function of the same name in node_methods hides the tree
    // operation. The same holds for GetText and SelectNodes below.
    msxml::RemoveChild(node, child_node);
    if (out != nullptr) {
      child->AddRef();
      *out = child;
    }
    return S_OK;
  });
}

HRESULT HasChildNodes(xmlNodePtr node, VARIANT_BOOL* has) {
  if (has == nullptr) return E_POINTER;
  *has = node->children != nullptr ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT GetText(xmlNodePtr node, BSTR* text) {
  if (text == nullptr) return E_POINTER;
  return Shell([&] { return ReturnText(FromXmlText(msxml::GetText(node)), text); });
}

HRESULT PutText(xmlNodePtr node, BSTR text) {
  return Shell([&] {
    SetText(node, ToXmlText(text));
    return S_OK;
  });
}

HRESULT GetXml(xmlNodePtr node, BSTR* xml) {
  if (xml == nullptr) return E_POINTER;
  return Shell([&] { return ReturnText(FromXmlText(Serialize(node)), xml); });
}

// A query that matches nothing still gives a list, an empty one, with S_OK; SelectSingleNode
// answers S_FALSE and null in that case.
HRESULT SelectNodes(xmlNodePtr node, BSTR xpath, IXMLDOMNodeList** nodes) {
  if (nodes == nullptr) return E_POINTER;
  *nodes = nullptr;
  return Shell([&] {
    *nodes = CDOMNodeList::Create(node, msxml::SelectNodes(node, ToXmlText(xpath)));
    return *nodes ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT SelectSingleNode(xmlNodePtr node, BSTR xpath, IXMLDOMNode** found) {
  if (found == nullptr) return E_POINTER;
  *found = nullptr;
  return Shell([&] {
    // Runs the full query and takes the first entry, so it costs as much as SelectNodes.
    const std::vector<xmlNodePtr> nodes = msxml::SelectNodes(node, ToXmlText(xpath));
    return WrapNode(nodes.empty() ? nullptr : nodes.front(), found);
  });
}

}  // namespace node_methods

HRESULT CDOMElement::get_tagName(BSTR* name) { return node_methods::GetNodeName(XmlNode(), name); }

// Tells a missing attribute (VT_NULL and S_FALSE) from one that is present but empty (VT_BSTR and
// S_OK).
HRESULT CDOMElement::getAttribute(BSTR name, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  return Shell([&] {
    const std::optional<std::string> text = GetAttribute(XmlNode(), ToXmlText(name));
    if (!text) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    const HRESULT hr = ReturnText(FromXmlText(*text), &value->bstrVal);
    // The type is set only once the string exists, so after a failed allocation the caller holds
    // an empty variant that can be cleared as usual.
    if (SUCCEEDED(hr)) value->vt = VT_BSTR;
    return hr;
  });
}

// The value may be any variant that ToText can convert, and it is converted before the element is
// changed, so a failed conversion leaves the attribute as it was.
HRESULT CDOMElement::setAttribute(BSTR name, VARIANT value) {
  return Shell([&] {
    const std::wstring text = com::Variant(value).ToText();
    SetAttribute(XmlNode(), ToXmlText(name), ToXmlText(text));
    return S_OK;
  });
}

HRESULT CDOMElement::removeAttribute(BSTR name) {
  return Shell([&] {
    RemoveAttribute(XmlNode(), ToXmlText(name));
    return S_OK;
  });
}

HRESULT CDOMAttribute::get_name(BSTR* name) { return node_methods::GetNodeName(XmlNode(), name); }

// Unlike getAttribute there is no missing case: the attribute node exists, so success always gives
// a BSTR, possibly an empty one.
HRESULT CDOMAttribute::get_value(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  return Shell([&] {
    const HRESULT hr = ReturnText(FromXmlText(GetText(XmlNode())), &value->bstrVal);
    if (SUCCEEDED(hr)) value->vt = VT_BSTR;
    return hr;
  });
}

}  // namespace platform::msxml
