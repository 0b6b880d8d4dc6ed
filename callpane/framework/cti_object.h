// CCTIObject: the base of every element of the softphone document. An object
// is a set of named text attributes, a visibility flag and a lock of its own;
// it renders itself as one element whose attributes appear in ascending
// UTF-16 order of their names, and an invisible object renders nothing, not
// even its children.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "callpane/framework/cti_types.h"
#include "callpane/framework/lockable.h"
#include "com/support.h"
#include "msxml/msxml.h"

using CTIFragment = platform::com::ComPtr<IXMLDOMDocumentFragment>;

class CCTIObject : public CCriticalSection {
 public:
  CCTIObject();
  ~CCTIObject() override;

  virtual void SetAttribute(const std::wstring& name, int value);
  virtual void SetAttribute(const std::wstring& name, bool value);
  virtual void SetAttribute(const std::wstring& name, const wchar_t* value);
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  virtual void RemoveAttribute(const std::wstring& name);
  // The stored value; an unset name is added with an empty value first, so
  // the element carries it from then on.
  virtual std::wstring GetAttribute(const std::wstring& name);
  virtual void SetVisible(bool visible);
  virtual bool IsVisible();
  // Renders the object into a new fragment of the document (empty when the
  // object is invisible). Raises ComError (E_POINTER without a document).
  virtual CTIFragment ToXML(IXMLDOMDocument* document);
  virtual void WriteAttributes(IXMLDOMDocument* document, IXMLDOMElement* element);
  // Appends the child's rendering to parent when the child is present and
  // visible; the caller keeps ownership of the child.
  virtual void AppendChildXML(IXMLDOMDocument* document, IXMLDOMElement* parent, CCTIObject* child);
  virtual std::wstring GetTagName();

 protected:
  // A copy of the attribute map, and a test that does not add the name.
  CTIStringMap GetAttributes();
  bool HasAttribute(const std::wstring& name);
  // The rendering shared by every class: a fragment, empty when the object is
  // invisible, else holding the element `tag_name` with the object's
  // attributes and whatever add_children appends to it. Takes no lock.
  CTIFragment RenderElement(IXMLDOMDocument* document, const std::wstring& tag_name,
                            const std::function<void(IXMLDOMElement*)>& add_children = nullptr);

 private:
  CTIStringMap attributes_;
  // Read and written without the lock.
  std::atomic<bool> visible_{true};
};
