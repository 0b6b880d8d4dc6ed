/*
 * Turns bytes into a libxml2 document, or into an error with code, reason and position. ParseXml
 * hangs a ParseState on the parser context, the callbacks record the first error there, and the
 * outcome is decided after parsing from that state and the context's own flags. A DOCTYPE is
 * refused as soon as the parser reports it. A document that passes then loses its white-space-only
 * text, except where xml:space or xsl:text keeps it.
 */
#include "msxml/xml_parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <vector>

#include "msxml/xml_library.h"
#include "text/wtext.h"

namespace platform::msxml {
namespace {

constexpr uint32_t kParseErrorBase = 0xC00CE000u;
constexpr int kDtdProhibited = 0xFFF;  // a code of our own: libxml2 has none for it
constexpr const char* kXsltNamespace = "http://www.w3.org/1999/XSL/Transform";

// No network, no DTD loading, no entity substitution; the limits of the
// parser stay on (no XML_PARSE_HUGE).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ParseState {
  ParseError error;
  bool failed = false;
};

// Callbacks receive the parser context as user data, and _private leads from there to the state of
// this parse.
ParseState& StateOf(void* user_data) {
  return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(user_data)->_private);
}

std::wstring Reason(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return Utf8ToWide(text);
}

void Fail(ParseState& state, int code, const char* message, int line, int column) {
  if (state.failed) return;  // the first error is the one that counts
  state.failed = true;
  state.error.code = ParseErrorCode(code);
  state.error.reason = Reason(message);
  state.error.line = line;
  state.error.linepos = column;
}

// Errors (well-formedness and namespace errors alike) fail the load; warnings
// do not.
void OnError(void* user_data, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  Fail(StateOf(user_data), error->code, error->message, error->line, error->int2);
}

void OnInternalSubset(void* user_data, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(user_data);
  const int line = ctxt->input ? ctxt->input->line : 0;
  const int column = ctxt->input ? ctxt->input->col : 0;
  // Recorded before the parser is stopped, so that this reason is the one kept.
  Fail(StateOf(user_data), kDtdProhibited, "DTD is prohibited.", line, column);
  xmlStopParser(ctxt);
}

bool IsBlank(const xmlChar* text) {
  if (text == nullptr) return true;
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  }
  return true;
}

bool KeepsBlanks(xmlNodePtr parent) {
  if (parent->type == XML_ELEMENT_NODE && parent->ns != nullptr &&
      xmlStrEqual(parent->name, BAD_CAST "text") && xmlStrEqual(parent->ns->href, BAD_CAST kXsltNamespace)) {
    return true;  // white space in xsl:text is the stylesheet's content
  }
  // The result is 1 when the nearest xml:space on the element or its ancestors says preserve.
  return xmlNodeGetSpacePreserve(parent) == 1;
}

// The platform's DOM drops white-space-only text when it loads.
void DropBlankText(xmlDocPtr doc) {
  // Blanks are collected first and freed after the walk, because freeing a child during it would
  // invalidate the next pointer the loop needs. The explicit stack keeps deep nesting off the call
  // stack.
  std::vector<xmlNodePtr> blanks;
  std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc)};
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        pending.push_back(child);
      } else if (child->type == XML_TEXT_NODE && IsBlank(child->content) && !KeepsBlanks(node)) {
        blanks.push_back(child);
      }
    }
  }
  for (xmlNodePtr node : blanks) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }
}

ParseResult Failure(int code, const char* message) {
  ParseResult result;
  result.error.code = ParseErrorCode(code);
  result.error.reason = Reason(message);
  result.error.line = 1;
  result.error.linepos = 1;
  return result;
}

}  // namespace

LONG ParseErrorCode(int libxml2_code) {
  // Only the low 12 bits of the libxml2 code survive: code 4 gives 0xC00CE004, and the DTD code
  // gives 0xC00CEFFF.
  return static_cast<LONG>(kParseErrorBase | (static_cast<uint32_t>(libxml2_code) & 0xFFFu));
}

ParseResult ParseXml(std::string_view bytes, const char* encoding) {
  EnsureXmlLibrary();
  if (bytes.empty()) return Failure(XML_ERR_DOCUMENT_EMPTY, "Document is empty");
  // The parser takes the length as an int, so a larger size must be refused before the cast.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Failure(XML_ERR_NO_MEMORY, "Document is too large");

  ErrorCapture capture;  // whatever libxml2 reports outside the parser context
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (ctxt == nullptr) return Failure(XML_ERR_NO_MEMORY, "Out of memory");
  ParseState state;
  ctxt->_private = &state;
  // An encoding given by the caller overrides the one declared in the document, which may no
  // longer match the bytes.
  xmlCtxtUseOptions(ctxt, kParseOptions | (encoding ? XML_PARSE_IGNORE_ENC : 0));
  // The handlers are set after the options, since applying options can change the handler table.
  ctxt->sax->serror = OnError;
  ctxt->sax->internalSubset = OnInternalSubset;
  ctxt->sax->externalSubset = nullptr;
  if (encoding != nullptr) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (handler == nullptr || xmlSwitchToEncoding(ctxt, handler) != 0) {
      Fail(state, XML_ERR_UNSUPPORTED_ENCODING, "Unsupported encoding", 1, 1);
    }
  }
  if (!state.failed) xmlParseDocument(ctxt);

  ParseResult result;
  // Freeing the context does not free its document, so from here on this function must free it or
  // hand it to the result.
  xmlDocPtr doc = ctxt->myDoc;
  ctxt->myDoc = nullptr;
  // Catches a failure that never reached OnError, taking the best message available: the context's
  // last error, then the captured text, then a fixed phrase.
  if (!state.failed && (!ctxt->wellFormed || !ctxt->nsWellFormed || doc == nullptr)) {
    const xmlError& last = ctxt->lastError;
    const std::string captured = WideToUtf8(capture.Message());
    const char* message = last.message ? last.message : !captured.empty() ? captured.c_str() : "Not well-formed";
    // Must come before the context is freed, because the message may point into it; Fail makes a
    // copy.
    Fail(state, last.code ? last.code : XML_ERR_INTERNAL_ERROR, message, last.line, last.int2);
  }
  xmlFreeParserCtxt(ctxt);
  if (state.failed) {
    // A failed parse can leave a partial tree, which is discarded here and not returned.
    if (doc != nullptr) xmlFreeDoc(doc);
    result.error = state.error;
    return result;
  }
  DropBlankText(doc);
  result.doc = doc;
  return result;
}

}  // namespace platform::msxml
