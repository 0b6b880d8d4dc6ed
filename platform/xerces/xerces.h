// Xerces-C for the telephony message libraries: the process-wide counted
// set-up, hardened parsing of received documents and the writer of sent ones.
//
// The set-up is counted and serialised by one lock, but the process never
// terminates Xerces while it runs: terminating it while any Xerces object is
// alive crashes, and message objects live on several threads.
//
// Texts on this side of the API are UTF-8; Xerces' 16-bit characters are
// UTF-16 and every conversion goes through platform/text, never through the
// locale.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace platform::xerces {

namespace dom = XERCES_CPP_NAMESPACE;

// Adds one hold on the library, setting Xerces up on the very first. True
// when the count went from zero to one. A failure of Xerces' own set-up
// propagates as the exception Xerces raised; the count is then unchanged.
bool Initialize();
// Removes one hold; true when it was the last (the library counts as torn
// down, though Xerces stays set up). Without a hold it does nothing.
bool Terminate();
// The number of holds.
long HoldCount();

// One hold for the lifetime of the object.
class LibraryHold {
 public:
  LibraryHold() { Initialize(); }
  ~LibraryHold() { Terminate(); }
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
};

// UTF-8 to Xerces' UTF-16 and back; malformed input becomes U+FFFD.
std::u16string ToXmlText(std::string_view utf8);
std::string FromXmlText(const XMLCh* text);  // a null text gives ""

// Limits of the parser. Telephony documents nest about six deep and never
// declare entities, so both bounds are far above what a peer needs.
struct ParseOptions {
  std::string_view system_id;          // the input source's system id
  size_t max_depth = 64;               // elements nested deeper fail the parse
  size_t entity_expansion_limit = 64;  // expansions of declared entities
};

// A document that parsed without a fatal error. Read-only.
class ParsedDocument {
 public:
  ~ParsedDocument();
  ParsedDocument(const ParsedDocument&) = delete;
  ParsedDocument& operator=(const ParsedDocument&) = delete;

  const dom::DOMDocument* Document() const { return document_; }
  const dom::DOMElement* Root() const;  // never null

 private:
  friend std::unique_ptr<ParsedDocument> ParseDocument(std::string_view, const ParseOptions&, std::string*);
  explicit ParsedDocument(dom::DOMDocument* document) : document_(document) {}

  LibraryHold hold_;
  dom::DOMDocument* document_;
};

// Parses a memory buffer with a DOM LS parser (namespaces off, schema
// processing and full checking off, validate-if-schema on, datatype
// normalisation on; the encoding is taken from the document). Hardened: no
// external DTD or entity is loaded (default entity resolution is off and the
// resource resolver refuses every request, which fails the parse), a security
// manager bounds entity expansion, elements nested deeper than max_depth stop
// the parse as they are met, and any fatal error fails the whole parse rather
// than leaving a partial tree. Null on any failure, with the reason in *error
// when given. Never throws (except std::bad_alloc).
std::unique_ptr<ParsedDocument> ParseDocument(std::string_view bytes, const ParseOptions& options = {},
                                              std::string* error = nullptr);

// A failure of the writer.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A document built through the DOM for writing, so that values cannot inject
// markup. Names and values are UTF-8. Building raises Xerces' DOMException
// for a name that is not an XML name, and XmlError for a text holding a NUL.
class OutputDocument {
 public:
  // A document with the root element root_name: no namespace, no document type.
  explicit OutputDocument(std::string_view root_name);
  ~OutputDocument();
  OutputDocument(const OutputDocument&) = delete;
  OutputDocument& operator=(const OutputDocument&) = delete;

  dom::DOMElement* Root() const;
  // Appends an empty element to parent.
  dom::DOMElement* AddElement(dom::DOMElement* parent, std::string_view name);
  // Appends an element holding text as its only text node (none when empty).
  dom::DOMElement* AddTextElement(dom::DOMElement* parent, std::string_view name, std::string_view text);
  void SetAttribute(dom::DOMElement* element, std::string_view name, std::string_view value);

  // `<?xml version="1.0" encoding="UTF-8"?>`, a line feed, then the root
  // element on one line, without pretty-printing and without a trailing line
  // break; markup characters in values are escaped. Raises XmlError when the
  // serialiser fails, for example on a character that XML 1.0 cannot carry.
  std::string Serialize() const;

 private:
  LibraryHold hold_;
  dom::DOMDocument* document_;
};

}  // namespace platform::xerces
