// The library's use of Xerces-C: building documents through the DOM,
// serialising them, parsing received text, and reading DOM nodes. Narrow text
// is UTF-8; Xerces' 16-bit text is UTF-16.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <xercesc/dom/DOM.hpp>

namespace oss::xml {

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNamedNodeMap;
using xercesc::DOMNode;

// Holds the XML library set up while it lives. Provisioning messages hold one
// each; the first set-up and the last release print the library's notices.
class LibraryHold {
 public:
  LibraryHold();
  ~LibraryHold();
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
};

std::u16string ToXmlText(std::string_view utf8);
// A null text gives an empty one.
std::string FromXmlText(const XMLCh* text);

struct DocumentRelease {
  void operator()(DOMDocument* document) const { document->release(); }
};
using DocumentPtr = std::unique_ptr<DOMDocument, DocumentRelease>;

// ---- Writing ----

// A new document whose root element has the given name.
DocumentPtr NewDocument(const char* root_name);
DOMElement* AppendElement(DOMElement* parent, const char* name);
// An element whose only child is a text node holding text (also when empty).
DOMElement* AppendTextElement(DOMElement* parent, const char* name, std::string_view text);
void SetAttribute(DOMElement* element, const char* name, std::string_view value);
// The XML declaration, a line feed, then the root element on one line.
// Throws on a serialiser failure.
std::string Serialize(const DOMDocument& document);

// ---- Reading ----

// The parsed document, or null when the text is not a well-formed document
// or is refused (a document type, entities, nesting too deep).
DocumentPtr Parse(std::string_view text);

// A text node or a CDATA section.
bool IsText(const DOMNode* node);
bool NameIs(const DOMNode* node, const char* name);
bool NameIsIgnoringCase(const DOMNode* node, const char* name);
bool TextIsIgnoringCase(const XMLCh* text, const char* expected);
// First element among the node's children, and the next element sibling.
const DOMElement* FirstChildElement(const DOMNode* node);
const DOMElement* NextSiblingElement(const DOMNode* node);
// The value of the node's first child when that is text; empty otherwise.
std::string FirstChildText(const DOMNode* node);
// The value of the attribute whose name equals name ignoring case, or null.
const XMLCh* AttributeIgnoringCase(const DOMElement* element, const char* name);

}  // namespace oss::xml
