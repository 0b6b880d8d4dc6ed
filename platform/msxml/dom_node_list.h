// Node lists and the attribute map of the DOM. Internal to platform/msxml.
#pragma once

#include <libxml/tree.h>

#include <vector>

#include "com/object.h"
#include "msxml/msxml.h"

namespace platform::msxml {

// Either the live list of a node's children or the fixed result of a
// selection. Both count a reference on their document.
class CDOMNodeList final : public com::ComObject<CDOMNodeList, IXMLDOMNodeList> {
 public:
  // The children of parent, as they are at each call.
  explicit CDOMNodeList(xmlNodePtr parent);
  // Selected nodes, all of context's document.
  CDOMNodeList(xmlNodePtr context, std::vector<xmlNodePtr> nodes);

  HRESULT get_length(LONG* length) override;
  HRESULT get_item(LONG index, IXMLDOMNode** node) override;
  HRESULT nextNode(IXMLDOMNode** node) override;
  HRESULT reset() override;

 private:
  ~CDOMNodeList() override;
  LONG Length() const;
  xmlNodePtr Item(LONG index) const;

  xmlNodePtr anchor_;            // the parent, or the context of the selection
  bool live_;
  std::vector<xmlNodePtr> nodes_;  // the selection
  LONG next_ = 0;
};

// The attributes of an element, live.
class CDOMNamedNodeMap final : public com::ComObject<CDOMNamedNodeMap, IXMLDOMNamedNodeMap> {
 public:
  explicit CDOMNamedNodeMap(xmlNodePtr element);

  HRESULT get_length(LONG* length) override;
  HRESULT get_item(LONG index, IXMLDOMNode** node) override;
  HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override;

 private:
  ~CDOMNamedNodeMap() override;

  xmlNodePtr element_;
};

}  // namespace platform::msxml
