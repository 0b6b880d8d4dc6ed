/*
 * Keeps the text attributes of a document element under the object's lock and renders them as XML
 * on request. The typed setters convert their value and end in the wide-string overload, which
 * writes the map. ToXML takes the lock and calls RenderElement, which creates the element, has
 * WriteAttributes fill it, lets an optional callback append children and only then puts it into
 * the fragment. The visibility flag is atomic, so it is tested without the lock.
 */
#include "callpane/framework/cti_object.h"

#include "callpane/framework/dom.h"

CCTIObject::CCTIObject() = default;

CCTIObject::~CCTIObject() {
  CScopedLock lock(this);
  attributes_.clear();
}

void CCTIObject::SetAttribute(const std::wstring& name, int value) { SetAttribute(name, std::to_wstring(value)); }

void CCTIObject::SetAttribute(const std::wstring& name, bool value) {
  SetAttribute(name, std::wstring(value ? L"true" : L"false"));
}

// Without this overload a wide literal would pick the bool one, since pointer to bool is a
// standard conversion and beats building a std::wstring. A null pointer is stored as empty text.
void CCTIObject::SetAttribute(const std::wstring& name, const wchar_t* value) {
  SetAttribute(name, std::wstring(value != nullptr ? value : L""));
}

void CCTIObject::SetAttribute(const std::wstring& name, const std::wstring& value) {
  CScopedLock lock(this);
  attributes_[name] = value;
}

void CCTIObject::RemoveAttribute(const std::wstring& name) {
  CScopedLock lock(this);
  attributes_.erase(name);
}

std::wstring CCTIObject::GetAttribute(const std::wstring& name) {
  CScopedLock lock(this);
  return attributes_[name];
}

void CCTIObject::SetVisible(bool visible) { visible_.store(visible, std::memory_order_relaxed); }

bool CCTIObject::IsVisible() { return visible_.load(std::memory_order_relaxed); }

CTIFragment CCTIObject::ToXML(IXMLDOMDocument* document) {
  CScopedLock lock(this);
  return RenderElement(document, GetTagName());
}

// ToXML already holds this lock when it gets here through RenderElement, so the lock must let its
// own thread enter twice.
void CCTIObject::WriteAttributes(IXMLDOMDocument*, IXMLDOMElement* element) {
  CScopedLock lock(this);
  for (const auto& [name, value] : attributes_) cti::dom::SetAttribute(element, name, value);
}

void CCTIObject::AppendChildXML(IXMLDOMDocument* document, IXMLDOMElement* parent, CCTIObject* child) {
  if (child == nullptr || !child->IsVisible()) return;
  CTIFragment fragment = child->ToXML(document);
  cti::dom::Append(parent, fragment.Get());
}

CTIStringMap CCTIObject::GetAttributes() {
  CScopedLock lock(this);
  return attributes_;
}

bool CCTIObject::HasAttribute(const std::wstring& name) {
  CScopedLock lock(this);
  return attributes_.count(name) != 0;
}

std::wstring CCTIObject::GetTagName() { return L"CTIObject"; }

CTIFragment CCTIObject::RenderElement(IXMLDOMDocument* document, const std::wstring& tag_name,
                                      const std::function<void(IXMLDOMElement*)>& add_children) {
  if (document == nullptr) platform::com::IssueError(E_POINTER);
  CTIFragment fragment = cti::dom::NewFragment(document);
  if (!IsVisible()) return fragment;
  platform::com::ComPtr<IXMLDOMElement> element = cti::dom::NewElement(document, tag_name);
  WriteAttributes(document, element.Get());
  if (add_children) add_children(element.Get());
  cti::dom::Append(fragment.Get(), element.Get());
  return fragment;
}
