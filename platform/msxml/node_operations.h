// The DOM's operations on libxml2 nodes, without COM: the logic under the
// wrappers. Failures throw platform::com::ComError with the DOM's HRESULT and
// a description. Internal to platform/msxml.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msxml/msxml.h"

namespace platform::msxml {

// Wide DOM text to libxml2's UTF-8; an embedded NUL (which libxml2 would cut
// the text at) is E_INVALIDARG.
std::string ToXmlText(std::wstring_view text);
std::string ToXmlText(BSTR text);
std::wstring FromXmlText(const xmlChar* text);
std::wstring FromXmlText(const std::string& text);

DOMNodeType NodeType(xmlNodePtr node);
// prefix:name for elements and attributes, "#text" and the like for others.
std::string NodeName(xmlNodePtr node);
// True for the nodes that take part in a parent's list of children.
bool IsChildNode(xmlNodePtr node);

xmlNodePtr CreateElement(xmlDocPtr doc, const std::string& name);
xmlNodePtr CreateTextNode(xmlDocPtr doc, const std::string& text);
xmlNodePtr CreateFragment(xmlDocPtr doc);

// Inserts child before reference (at the end when reference is null), taking
// it from where it stood. A fragment's children are moved in its place, in
// order, and the fragment is left empty. The DOM's rules are checked first,
// so a refused insertion changes nothing.
void InsertChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference);
void RemoveChild(xmlNodePtr parent, xmlNodePtr child);

// Text content of the node and its descendants.
std::string GetText(xmlNodePtr node);
// Replaces the node's content by the text (its children by one text node).
void SetText(xmlNodePtr node, const std::string& text);

// Attributes by qualified name; absent is nullopt.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name);
std::optional<std::string> GetAttribute(xmlNodePtr element, const std::string& name);
// Replaces the value or appends a new attribute behind the existing ones.
void SetAttribute(xmlNodePtr element, const std::string& name, const std::string& value);
void RemoveAttribute(xmlNodePtr element, const std::string& name);

// The node as XML text in UTF-8: no declaration, no line break added, double
// quotes, <X/> for an empty element, non-ASCII kept as characters. A
// document or fragment gives its children one after another.
std::string Serialize(xmlNodePtr node);
// Writes the document to a file, UTF-8 with a declaration.
void SaveDocument(xmlDocPtr doc, const std::string& path);

// The nodes an XPath 1.0 expression selects from context, in document order.
// An invalid expression, or one that does not give nodes, is E_FAIL.
std::vector<xmlNodePtr> SelectNodes(xmlNodePtr context, const std::string& xpath);

}  // namespace platform::msxml
