/*
 * Turns MSXML calls into functions that hand back smart pointers or text and raise on failure.
 * CreateDocument alone reports failure by returning null; the other helpers raise E_POINTER for a
 * null argument, so a document that could not be made shows up at the first node asked of it. New
 * nodes are detached and join the tree through Append.
 */
#include "callpane/framework/dom.h"

#include <memory>

#include "com/creation.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComPtr;
using platform::com::IssueError;
using platform::com::Variant;

namespace cti::dom {

ComPtr<IXMLDOMDocument> CreateDocument() {
  ComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.AsOut())) ||
      !unknown) {
    return nullptr;
  }
  if (FAILED(OleRun(unknown.Get()))) return nullptr;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(unknown.QueryInterface(std::addressof(document)))) return nullptr;
  return document;
}

ComPtr<IXMLDOMDocumentFragment> NewFragment(IXMLDOMDocument* document) {
  if (document == nullptr) IssueError(E_POINTER);
  ComPtr<IXMLDOMDocumentFragment> fragment;
  Check(document->createDocumentFragment(&fragment));
  // A success code without an object counts as a failure too, so the caller does not have to test
  // for null.
  if (!fragment) IssueError(E_FAIL);
  return fragment;
}

ComPtr<IXMLDOMElement> NewElement(IXMLDOMDocument* document, const std::wstring& name) {
  if (document == nullptr) IssueError(E_POINTER);
  BStr tag(name);
  if (tag.IsNull()) IssueError(E_OUTOFMEMORY);
  ComPtr<IXMLDOMElement> element;
  Check(document->createElement(tag.Get(), &element));
  if (!element) IssueError(E_FAIL);
  return element;
}

void SetAttribute(IXMLDOMElement* element, const std::wstring& name, const std::wstring& value) {
  if (element == nullptr) IssueError(E_POINTER);
  BStr attribute(name);
  if (attribute.IsNull()) IssueError(E_OUTOFMEMORY);
  Variant text(value);  // raises E_OUTOFMEMORY when the copy fails
  // An attribute of the same name that is already there gets the new value.
  Check(element->setAttribute(attribute.Get(), text.Get()));
}

void Append(IXMLDOMNode* parent, IXMLDOMNode* child) {
  if (parent == nullptr || child == nullptr) IssueError(E_POINTER);
  // A child that already has a parent is moved, not copied; a fragment hands over its children and
  // is left empty.
  Check(parent->appendChild(child, nullptr));
}

std::wstring Xml(IXMLDOMNode* node) {
  if (node == nullptr) IssueError(E_POINTER);
  BStr xml;
  Check(node->get_xml(&xml));
  return xml.Text();
}

}  // namespace cti::dom
