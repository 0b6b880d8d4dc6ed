/*
 * Keeps the XML library set up while messages live, and offers small helpers for reading DOM
 * nodes. Set-up and tear-down share one mutex and one count, which LibraryHold drives in pairs.
 * The node helpers use no shared state; their name and text comparisons all end in EqualsAscii.
 * Except for IsText, the helpers that take a node or element need it to be non-null.
 */
#include "ossmessages/oss_xml.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

namespace oss::xml {

namespace {

// The terminators are compared too, so a mere prefix fails: "id" against "idx" ends with 0 against
// 'x'. Case folding covers A to Z only.
bool EqualsAscii(const XMLCh* text, const char* ascii, bool ignore_case) {
  if (text == nullptr) return false;
  for (;; ++text, ++ascii) {
    char16_t a = *text;
    // Without the unsigned cast, a byte above 127 could be sign-extended into a different 16-bit
    // value.
    char16_t b = static_cast<unsigned char>(*ascii);
    if (ignore_case) {
      if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
      if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    }
    if (a != b) return false;
    if (a == 0) return true;
  }
}

// The live provisioning messages; the lock also keeps a notice in step with
// the count it reports.
std::mutex g_library_mutex;
long g_live_messages = 0;

}  // namespace

void InitializeXMLLibrary() {
  std::lock_guard lock(g_library_mutex);
  try {
    // Runs for every message, not just the first; the count decides only when the notice is
    // printed.
    platform::xerces::Initialize();
  } catch (const xercesc::XMLException&) {
    throw;
  } catch (const xercesc::DOMException&) {
    throw;
  } catch (...) {
    throw std::runtime_error("Unknown exception occured while initializing the XML library");
  }
  // Counted only after success, so a set-up that throws leaves nothing for a later tear-down to
  // undo.
  if (++g_live_messages == 1) std::fputs("\nInitializing XML\n", stdout);
}

void TerminateXMLLibrary() {
  std::lock_guard lock(g_library_mutex);
  // An unmatched call does nothing, so the count cannot go negative.
  if (g_live_messages == 0) return;
  try {
    platform::xerces::Terminate();
  } catch (...) {
    throw std::runtime_error("Unknown exception occured while uninitializing the XML library");
  }
  if (--g_live_messages == 0) std::fputs("\nUninitializing XML\n", stdout);
}

LibraryHold::~LibraryHold() {
  try {
    TerminateXMLLibrary();
  } catch (...) {
    // A destructor cannot report it; the count is the only thing at stake.
  }
}

bool IsText(const DOMNode* node) {
  if (node == nullptr) return false;
  const auto type = node->getNodeType();
  return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
}

bool NameIs(const DOMNode* node, const char* name) { return EqualsAscii(node->getNodeName(), name, false); }

bool NameIsIgnoringCase(const DOMNode* node, const char* name) {
  return EqualsAscii(node->getNodeName(), name, true);
}

bool TextIsIgnoringCase(const XMLCh* text, const char* expected) { return EqualsAscii(text, expected, true); }

const DOMElement* FirstChildElement(const DOMNode* node) {
  for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(child);
  }
  return nullptr;
}

const DOMElement* NextSiblingElement(const DOMNode* node) {
  for (const DOMNode* next = node->getNextSibling(); next != nullptr; next = next->getNextSibling()) {
    if (next->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(next);
  }
  return nullptr;
}

std::string FirstChildText(const DOMNode* node) {
  const DOMNode* child = node->getFirstChild();
  if (!IsText(child)) return {};
  return FromXmlText(child->getNodeValue());
}

// The returned text belongs to the DOM document, so the caller must not release it or use it after
// the document is gone.
const XMLCh* AttributeIgnoringCase(const DOMElement* element, const char* name) {
  const DOMNamedNodeMap* attributes = element->getAttributes();
  if (attributes == nullptr) return nullptr;
  for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
    const DOMNode* attribute = attributes->item(i);
    if (NameIsIgnoringCase(attribute, name)) return attribute->getNodeValue();
  }
  return nullptr;
}

}  // namespace oss::xml
