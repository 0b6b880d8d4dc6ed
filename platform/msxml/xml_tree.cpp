#include "msxml/xml_tree.h"

#include <new>
#include <vector>

#include "msxml/xml_library.h"

namespace platform::msxml {

xmlDocPtr XmlTree::NewDocument() {
  EnsureXmlLibrary();
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (doc == nullptr) return nullptr;
  return Adopt(doc);
}

xmlDocPtr XmlTree::Adopt(xmlDocPtr doc) {
  auto* tree = new (std::nothrow) XmlTree(doc);
  if (tree == nullptr) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  doc->_private = tree;
  // Names what the tree holds, whatever the source declared. Without an
  // encoding libxml2 writes non-ASCII characters of attribute values as
  // character references, whatever the encoding it is saving in.
  if (doc->encoding != nullptr) xmlFree(const_cast<xmlChar*>(doc->encoding));
  doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
  return doc;
}

XmlTree* XmlTree::Of(xmlNodePtr node) { return static_cast<XmlTree*>(node->doc->_private); }

void XmlTree::AddRef(xmlNodePtr node) { Of(node)->refs_.fetch_add(1, std::memory_order_relaxed); }

void XmlTree::Release(xmlNodePtr node) {
  XmlTree* tree = Of(node);
  if (tree->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete tree;
}

void XmlTree::KeepDetached(xmlNodePtr node) { Of(node)->detached_.insert(node); }

XmlTree::~XmlTree() {
  // Find the roots first: freeing one may free other recorded nodes below it.
  std::vector<xmlNodePtr> roots;
  for (xmlNodePtr node : detached_) {
    if (node->parent == nullptr) roots.push_back(node);
  }
  for (xmlNodePtr node : roots) xmlFreeNode(node);  // attributes included
  doc_->_private = nullptr;
  xmlFreeDoc(doc_);
}

}  // namespace platform::msxml
