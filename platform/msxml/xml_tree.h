// Lifetime of a libxml2 document shared by its DOM wrappers. Internal to
// platform/msxml.
#pragma once

#include <libxml/tree.h>

#include <atomic>
#include <unordered_set>

namespace platform::msxml {

// Hangs off xmlDoc::_private. Every wrapper of a node counts a reference on
// its document, so a node keeps its whole document alive; nodes that are
// created or taken out of the tree stay with the document and are freed with
// it, so a wrapper never points at freed memory.
class XmlTree {
 public:
  // A new empty document with no references yet, or null when out of memory.
  static xmlDocPtr NewDocument();
  // Puts a parsed document under a tree; no references yet.
  static xmlDocPtr Adopt(xmlDocPtr doc);
  // The document of node (a document is its own).
  static void AddRef(xmlNodePtr node);
  static void Release(xmlNodePtr node);
  // Keeps a node that is not (or no longer) in the document's tree until the
  // document is freed.
  static void KeepDetached(xmlNodePtr node);

 private:
  explicit XmlTree(xmlDocPtr doc) : doc_(doc) {}
  ~XmlTree();
  static XmlTree* Of(xmlNodePtr node);

  xmlDocPtr doc_;
  std::atomic<long> refs_{0};
  // Nodes that were detached at some time; those still without a parent when
  // the document goes are freed with it.
  std::unordered_set<xmlNodePtr> detached_;
};

}  // namespace platform::msxml
