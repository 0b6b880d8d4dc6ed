/*
 * Gives COM callers indexed access to libxml2 child nodes, selection results and attributes. Item
 * and Length walk the sibling chain afresh for a live list but read the stored vector for a
 * selection; get_item and nextNode hand what Item finds, or null, to WrapNode. Both classes hold a
 * tree reference from constructor to destructor, so their raw pointers stay usable in between.
 */
#include "msxml/dom_node_list.h"

#include "msxml/com_shell.h"
#include "msxml/dom_node.h"
#include "msxml/node_operations.h"
#include "msxml/xml_tree.h"

namespace platform::msxml {

CDOMNodeList::CDOMNodeList(xmlNodePtr parent) : anchor_(parent), live_(true) { XmlTree::AddRef(anchor_); }

CDOMNodeList::CDOMNodeList(xmlNodePtr context, std::vector<xmlNodePtr> nodes)
    : anchor_(context), live_(false), nodes_(std::move(nodes)) {
  XmlTree::AddRef(anchor_);
}

CDOMNodeList::~CDOMNodeList() { XmlTree::Release(anchor_); }

LONG CDOMNodeList::Length() const {
  if (!live_) return static_cast<LONG>(nodes_.size());
  LONG count = 0;
  for (xmlNodePtr child = anchor_->children; child != nullptr; child = child->next) ++count;
  return count;
}

xmlNodePtr CDOMNodeList::Item(LONG index) const {
  if (index < 0) return nullptr;
  if (!live_) return static_cast<size_t>(index) < nodes_.size() ? nodes_[index] : nullptr;
  xmlNodePtr child = anchor_->children;
  // Costs one step per index, so reading a long live list by get_item grows with the square of its
  // length.
  for (; child != nullptr && index > 0; --index) child = child->next;
  return child;
}

HRESULT CDOMNodeList::get_length(LONG* length) {
  if (length == nullptr) return E_POINTER;
  *length = Length();
  return S_OK;
}

HRESULT CDOMNodeList::get_item(LONG index, IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  return WrapNode(Item(index), node);
}

HRESULT CDOMNodeList::nextNode(IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  xmlNodePtr next = Item(next_);
  // The position stays put at the end, so a live list that ran out yields a child appended later.
  if (next != nullptr) ++next_;
  return WrapNode(next, node);
}

HRESULT CDOMNodeList::reset() {
  next_ = 0;
  return S_OK;
}

CDOMNamedNodeMap::CDOMNamedNodeMap(xmlNodePtr element) : element_(element) { XmlTree::AddRef(element_); }

CDOMNamedNodeMap::~CDOMNamedNodeMap() { XmlTree::Release(element_); }

HRESULT CDOMNamedNodeMap::get_length(LONG* length) {
  if (length == nullptr) return E_POINTER;
  LONG count = 0;
  for (xmlAttrPtr a = element_->properties; a != nullptr; a = a->next) ++count;
  *length = count;
  return S_OK;
}

HRESULT CDOMNamedNodeMap::get_item(LONG index, IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  xmlAttrPtr a = index < 0 ? nullptr : element_->properties;
  // With two attributes, index 2 steps twice and ends at null, the value a negative index starts
  // with.
  for (; a != nullptr && index > 0; --index) a = a->next;
  return WrapNode(reinterpret_cast<xmlNodePtr>(a), node);
}

HRESULT CDOMNamedNodeMap::getNamedItem(BSTR name, IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  return Shell([&] { return WrapNode(reinterpret_cast<xmlNodePtr>(FindAttribute(element_, ToXmlText(name))), node); });
}

}  // namespace platform::msxml
