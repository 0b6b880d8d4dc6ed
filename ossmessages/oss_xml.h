// The library's use of Xerces-C, over the shared platform piece: the hold on
// the library that every message keeps, and the reading of DOM nodes.
#pragma once

#include <string>

#include <xercesc/dom/DOM.hpp>

#include "xerces/xerces.h"

namespace oss::xml {

using platform::xerces::FromXmlText;
using platform::xerces::OutputDocument;
using xercesc::DOMElement;
using xercesc::DOMNamedNodeMap;
using xercesc::DOMNode;

// The XML library's set-up for provisioning messages, counted over the live
// messages of this library alone (other users of the library, such as the
// execution-server messages, do not count): the first message sets it up and
// prints "\nInitializing XML\n", the last one tears it down and prints
// "\nUninitializing XML\n". An XML or DOM exception of the set-up propagates
// as it is; any other failure becomes a std::runtime_error.
void InitializeXMLLibrary();
void TerminateXMLLibrary();

// One message's hold on the XML library while it lives.
class LibraryHold {
 public:
  LibraryHold() { InitializeXMLLibrary(); }
  ~LibraryHold();
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
};

// A text node or a CDATA section.
bool IsText(const DOMNode* node);
bool NameIs(const DOMNode* node, const char* name);
bool NameIsIgnoringCase(const DOMNode* node, const char* name);
bool TextIsIgnoringCase(const XMLCh* text, const char* expected);
// First element among the node's children, and the next element sibling:
// the white space of an indented document lies between them.
const DOMElement* FirstChildElement(const DOMNode* node);
const DOMElement* NextSiblingElement(const DOMNode* node);
// The value of the node's first child when that is text; empty otherwise.
std::string FirstChildText(const DOMNode* node);
// The value of the attribute whose name equals name ignoring case, or null.
const XMLCh* AttributeIgnoringCase(const DOMElement* element, const char* name);

}  // namespace oss::xml
