#include "xerces/xerces.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <mutex>

#include "text/wtext.h"

namespace platform::xerces {
namespace {

using namespace XERCES_CPP_NAMESPACE;

std::mutex g_mutex;
long g_holds = 0;
bool g_set_up = false;

constexpr char16_t kCoreFeature[] = u"Core";
constexpr char16_t kLoadSaveFeature[] = u"LS";
constexpr char16_t kUtf8[] = u"UTF-8";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

DOMImplementation* Implementation(const char16_t* features) {
  DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(features);
  if (implementation == nullptr) throw XmlError("no DOM implementation with the needed features");
  return implementation;
}

// Any fatal error fails the parse; Xerces would otherwise hand back the tree
// built so far. Validity errors (possible only against an internal DTD) and
// warnings do not make a document unreadable.
class FatalErrorHandler final : public DOMErrorHandler {
 public:
  bool handleError(const DOMError& error) override {
    if (error.getSeverity() != DOMError::DOM_SEVERITY_FATAL_ERROR) return true;
    if (message_.empty()) message_ = FromXmlText(error.getMessage());
    failed_ = true;
    return false;
  }
  bool Failed() const { return failed_; }
  const std::string& Message() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};

// Refuses every external resource (DTD, entity, schema). Debian's Xerces can
// fetch over the network, so nothing may fall through to its default
// resolution; a document that asks for anything is not read at all.
class RefusingResolver final : public DOMLSResourceResolver {
 public:
  DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh* system_id,
                              const XMLCh*) override {
    if (!refused_) refused_resource_ = FromXmlText(system_id);
    refused_ = true;
    return nullptr;
  }
  bool Refused() const { return refused_; }
  const std::string& Resource() const { return refused_resource_; }

 private:
  bool refused_ = false;
  std::string refused_resource_;
};

// Counts element nesting while the parser builds the tree and interrupts it
// at the first element below the bound, so that neither the parser nor any
// later walk ever holds a deeper tree. The parser shows the filter every
// element once at its start tag and once at its end, entity content included.
class DepthFilter final : public DOMLSParserFilter {
 public:
  explicit DepthFilter(size_t max_depth) : max_depth_(max_depth) {}
  FilterAction startElement(DOMElement*) override {
    if (++depth_ <= max_depth_) return FILTER_ACCEPT;
    exceeded_ = true;
    return FILTER_INTERRUPT;
  }
  FilterAction acceptNode(DOMNode* node) override {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE && depth_ > 0) --depth_;
    return FILTER_ACCEPT;
  }
  DOMNodeFilter::ShowType getWhatToShow() const override { return DOMNodeFilter::SHOW_ELEMENT; }
  bool Exceeded() const { return exceeded_; }

 private:
  size_t max_depth_;
  size_t depth_ = 0;
  bool exceeded_ = false;
};

struct ParserDeleter {
  void operator()(DOMLSParser* parser) const { parser->release(); }
};
struct DocumentDeleter {
  void operator()(DOMDocument* document) const { document->release(); }
};
struct SerializerDeleter {
  void operator()(DOMLSSerializer* serializer) const { serializer->release(); }
};
struct OutputDeleter {
  void operator()(DOMLSOutput* output) const { output->release(); }
};

void Configure(DOMConfiguration* config, FatalErrorHandler* errors, RefusingResolver* resolver,
               SecurityManager* security) {
  config->setParameter(XMLUni::fgDOMNamespaces, false);
  config->setParameter(XMLUni::fgXercesSchema, false);
  config->setParameter(XMLUni::fgXercesSchemaFullChecking, false);
  config->setParameter(XMLUni::fgDOMValidateIfSchema, true);
  config->setParameter(XMLUni::fgDOMDatatypeNormalization, true);
  config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
  config->setParameter(XMLUni::fgXercesLoadSchema, false);
  config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  config->setParameter(XMLUni::fgXercesSecurityManager, security);
  config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(errors));
  config->setParameter(XMLUni::fgDOMResourceResolver, static_cast<DOMLSResourceResolver*>(resolver));
  config->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
}

// Xerces takes zero-terminated texts: a NUL inside one would silently cut it
// short, and XML cannot carry it anyway.
std::u16string NodeText(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) throw XmlError("a NUL character cannot be written to XML");
  return ToXmlText(utf8);
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// The parse proper; throws whatever Xerces raises.
std::unique_ptr<DOMDocument, DocumentDeleter> Parse(std::string_view bytes, const ParseOptions& options,
                                                    FatalErrorHandler* errors, RefusingResolver* resolver,
                                                    DepthFilter* filter) {
  DOMImplementationLS* ls = Implementation(kLoadSaveFeature);
  // Declared before the parser, which refers to it until it is released.
  SecurityManager security;
  security.setEntityExpansionLimit(options.entity_expansion_limit);
  std::unique_ptr<DOMLSParser, ParserDeleter> parser(ls->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
  Configure(parser->getDomConfig(), errors, resolver, &security);
  parser->setFilter(filter);

  const std::u16string system_id = ToXmlText(options.system_id);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), system_id.c_str(), false);
  Wrapper4InputSource input(&source, false);
  // The parser has handed the document over, so it must be freed here even
  // when it is rejected below.
  return std::unique_ptr<DOMDocument, DocumentDeleter>(parser->parse(&input));
}

}  // namespace

bool Initialize() {
  std::lock_guard lock(g_mutex);
  if (!g_set_up) {
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
    g_set_up = true;
  }
  return ++g_holds == 1;
}

bool Terminate() {
  std::lock_guard lock(g_mutex);
  if (g_holds == 0) return false;
  return --g_holds == 0;
}

long HoldCount() {
  std::lock_guard lock(g_mutex);
  return g_holds;
}

std::u16string ToXmlText(std::string_view utf8) { return WideToUtf16(Utf8ToWide(utf8)); }

std::string FromXmlText(const XMLCh* text) {
  if (text == nullptr) return std::string();
  return WideToUtf8(Utf16ToWide(std::u16string_view(text)));
}

ParsedDocument::~ParsedDocument() { document_->release(); }

const dom::DOMElement* ParsedDocument::Root() const { return document_->getDocumentElement(); }

std::unique_ptr<ParsedDocument> ParseDocument(std::string_view bytes, const ParseOptions& options,
                                              std::string* error) {
  FatalErrorHandler errors;
  RefusingResolver resolver;
  DepthFilter filter(options.max_depth);
  std::unique_ptr<DOMDocument, DocumentDeleter> document;
  std::string failure;
  try {
    LibraryHold hold;
    document = Parse(bytes, options, &errors, &resolver, &filter);
  } catch (const XMLException& e) {
    failure = FromXmlText(e.getMessage());
  } catch (const DOMException& e) {
    failure = FromXmlText(e.getMessage());
  } catch (const OutOfMemoryException&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown parser failure";
  }
  // The specific reasons come first: an interrupted or refused parse also
  // surfaces as an exception or a fatal error.
  if (filter.Exceeded()) {
    SetError(error, "elements nested deeper than " + std::to_string(options.max_depth));
  } else if (resolver.Refused()) {
    SetError(error, "external resource refused: " + resolver.Resource());
  } else if (errors.Failed()) {
    SetError(error, errors.Message());
  } else if (!failure.empty()) {
    SetError(error, failure);
  } else if (document == nullptr || document->getDocumentElement() == nullptr) {
    SetError(error, "no document element");
  } else {
    return std::unique_ptr<ParsedDocument>(new ParsedDocument(document.release()));
  }
  return nullptr;
}

OutputDocument::OutputDocument(std::string_view root_name) {
  const std::u16string name = NodeText(root_name);
  document_ = Implementation(kCoreFeature)->createDocument(nullptr, name.c_str(), nullptr);
}

OutputDocument::~OutputDocument() { document_->release(); }

dom::DOMElement* OutputDocument::Root() const { return document_->getDocumentElement(); }

dom::DOMElement* OutputDocument::AddElement(dom::DOMElement* parent, std::string_view name) {
  DOMElement* element = document_->createElement(NodeText(name).c_str());
  parent->appendChild(element);
  return element;
}

dom::DOMElement* OutputDocument::AddTextElement(dom::DOMElement* parent, std::string_view name,
                                                std::string_view text) {
  DOMElement* element = AddElement(parent, name);
  if (!text.empty()) element->appendChild(document_->createTextNode(NodeText(text).c_str()));
  return element;
}

void OutputDocument::SetAttribute(dom::DOMElement* element, std::string_view name, std::string_view value) {
  element->setAttribute(NodeText(name).c_str(), NodeText(value).c_str());
}

std::string OutputDocument::Serialize() const {
  DOMImplementationLS* ls = Implementation(kCoreFeature);
  std::unique_ptr<DOMLSSerializer, SerializerDeleter> serializer(ls->createLSSerializer());
  FatalErrorHandler errors;
  DOMConfiguration* config = serializer->getDomConfig();
  config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&errors));
  config->setParameter(XMLUni::fgDOMXMLDeclaration, false);
  config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, false);
  std::unique_ptr<DOMLSOutput, OutputDeleter> output(ls->createLSOutput());
  MemBufFormatTarget target(1023);
  output->setByteStream(&target);
  output->setEncoding(kUtf8);

  bool written = false;
  std::string failure;
  try {
    written = serializer->write(Root(), output.get());
  } catch (const DOMException& e) {
    failure = FromXmlText(e.getMessage());
  } catch (const XMLException& e) {
    failure = FromXmlText(e.getMessage());
  }
  if (errors.Failed()) throw XmlError("cannot serialise the document: " + errors.Message());
  if (!failure.empty()) throw XmlError("cannot serialise the document: " + failure);
  if (!written) throw XmlError("cannot serialise the document");
  std::string text(kDeclaration);
  text.append(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  return text;
}

}  // namespace platform::xerces
