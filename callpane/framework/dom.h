// Small helpers over the XML DOM for rendering the softphone document. Every
// failure raises a ComError with the failing HRESULT.
#pragma once

#include <string>

#include "com/support.h"
#include "msxml/msxml.h"

namespace cti::dom {

// A new DOMDocument60 (CoCreateInstance with all contexts, OleRun, then its
// document interface); null when any step fails.
platform::com::ComPtr<IXMLDOMDocument> CreateDocument();

platform::com::ComPtr<IXMLDOMDocumentFragment> NewFragment(IXMLDOMDocument* document);
platform::com::ComPtr<IXMLDOMElement> NewElement(IXMLDOMDocument* document, const std::wstring& name);
void SetAttribute(IXMLDOMElement* element, const std::wstring& name, const std::wstring& value);
void Append(IXMLDOMNode* parent, IXMLDOMNode* child);
// The serialised text of a node.
std::wstring Xml(IXMLDOMNode* node);

}  // namespace cti::dom
