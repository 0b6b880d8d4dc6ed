#include "ossmessages/oss_xml.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "ossmessages/oss_words.h"
#include "text/wtext.h"

namespace oss::xml {

using namespace xercesc;

namespace {

std::mutex g_library_mutex;
int g_library_holds = 0;

DOMImplementation* Implementation() {
  static const XMLCh kLs[] = u"LS";
  return DOMImplementationRegistry::getDOMImplementation(kLs);
}

bool EqualsAscii(const XMLCh* text, const char* ascii, bool ignore_case) {
  if (text == nullptr) return false;
  for (;; ++text, ++ascii) {
    char16_t a = *text;
    char16_t b = static_cast<unsigned char>(*ascii);
    if (ignore_case) {
      if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
      if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    }
    if (a != b) return false;
    if (a == 0) return true;
  }
}

}  // namespace

LibraryHold::LibraryHold() {
  std::lock_guard<std::mutex> lock(g_library_mutex);
  if (g_library_holds++ > 0) return;
  try {
    XMLPlatformUtils::Initialize();
  } catch (const XMLException&) {
    --g_library_holds;
    throw;
  } catch (...) {
    --g_library_holds;
    throw std::runtime_error("Unknown exception occured while initializing the XML library");
  }
  std::fputs("\nInitializing XML\n", stdout);
}

LibraryHold::~LibraryHold() {
  std::lock_guard<std::mutex> lock(g_library_mutex);
  if (--g_library_holds > 0) return;
  std::fputs("\nUninitializing XML\n", stdout);
}

std::u16string ToXmlText(std::string_view utf8) { return platform::WideToUtf16(platform::Utf8ToWide(utf8)); }

std::string FromXmlText(const XMLCh* text) {
  if (text == nullptr) return {};
  return platform::WideToUtf8(platform::Utf16ToWide(std::u16string_view(text)));
}

DocumentPtr NewDocument(const char* root_name) {
  return DocumentPtr(Implementation()->createDocument(nullptr, ToXmlText(root_name).c_str(), nullptr));
}

DOMElement* AppendElement(DOMElement* parent, const char* name) {
  DOMElement* element = parent->getOwnerDocument()->createElement(ToXmlText(name).c_str());
  parent->appendChild(element);
  return element;
}

DOMElement* AppendTextElement(DOMElement* parent, const char* name, std::string_view text) {
  DOMElement* element = AppendElement(parent, name);
  element->appendChild(parent->getOwnerDocument()->createTextNode(ToXmlText(text).c_str()));
  return element;
}

void SetAttribute(DOMElement* element, const char* name, std::string_view value) {
  element->setAttribute(ToXmlText(name).c_str(), ToXmlText(value).c_str());
}

std::string Serialize(const DOMDocument& document) {
  DOMImplementation* implementation = Implementation();
  std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
      implementation->createLSSerializer(), [](DOMLSSerializer* s) { s->release(); });
  serializer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
  std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(implementation->createLSOutput(),
                                                               [](DOMLSOutput* o) { o->release(); });
  MemBufFormatTarget target(1023);
  output->setByteStream(&target);
  output->setEncoding(ToXmlText(W(kWordUtf8)).c_str());
  if (!serializer->write(document.getDocumentElement(), output.get())) {
    throw std::runtime_error("the document could not be serialised");
  }
  std::string text = std::string("<?xml version=\"") + W(kWordXmlVersion) + "\" encoding=\"" + W(kWordUtf8) + "\"?>\n";
  text.append(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  return text;
}

namespace {

class RefusingResolver final : public DOMLSResourceResolver {
 public:
  DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {
    return nullptr;
  }
};

class FatalErrors final : public DOMErrorHandler {
 public:
  bool handleError(const DOMError& error) override {
    if (error.getSeverity() != DOMError::DOM_SEVERITY_WARNING) failed = true;
    return false;
  }
  bool failed = false;
};

constexpr int kMaxDepth = 64;

bool TooDeep(const DOMNode* root) {
  int depth = 0;
  const DOMNode* node = root;
  while (node != nullptr) {
    if (node->getFirstChild() != nullptr) {
      node = node->getFirstChild();
      if (++depth > kMaxDepth) return true;
      continue;
    }
    while (node != nullptr && node != root && node->getNextSibling() == nullptr) {
      node = node->getParentNode();
      --depth;
    }
    if (node == nullptr || node == root) break;
    node = node->getNextSibling();
  }
  return false;
}

}  // namespace

DocumentPtr Parse(std::string_view text) {
  DOMImplementationLS* implementation = Implementation();
  std::unique_ptr<DOMLSParser, void (*)(DOMLSParser*)> parser(
      implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr),
      [](DOMLSParser* p) { p->release(); });
  RefusingResolver resolver;
  FatalErrors errors;
  SecurityManager security;
  security.setEntityExpansionLimit(16);
  DOMConfiguration* config = parser->getDomConfig();
  config->setParameter(XMLUni::fgDOMNamespaces, false);
  config->setParameter(XMLUni::fgXercesSchema, false);
  config->setParameter(XMLUni::fgXercesSchemaFullChecking, false);
  config->setParameter(XMLUni::fgDOMValidateIfSchema, true);
  config->setParameter(XMLUni::fgDOMDatatypeNormalization, true);
  config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
  config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  config->setParameter(XMLUni::fgXercesSecurityManager, &security);
  config->setParameter(XMLUni::fgDOMResourceResolver, &resolver);
  config->setParameter(XMLUni::fgDOMErrorHandler, &errors);
  config->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
  static const XMLCh kSystemId[] = u"KestrovaDocument";
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), kSystemId, false);
  Wrapper4InputSource input(&source, false);
  DocumentPtr document;
  try {
    document.reset(parser->parse(&input));
  } catch (...) {
    return nullptr;
  }
  if (errors.failed || !document || document->getDoctype() != nullptr || document->getDocumentElement() == nullptr ||
      TooDeep(document->getDocumentElement())) {
    return nullptr;
  }
  return document;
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
