#include "msxml/xml_library.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/documents.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "text/wtext.h"

namespace platform::msxml {
namespace {

thread_local ErrorCapture* t_capture = nullptr;

xsltSecurityPrefsPtr g_security_prefs = nullptr;

// External entities, DTDs, xsl:import, xsl:include and document(): nothing is
// ever loaded on a document's behalf.
xmlParserInputPtr RefuseEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }
xmlDocPtr RefuseDocument(const xmlChar*, xmlDictPtr, int, void*, xsltLoadType) { return nullptr; }

void CollectStructured(void* context, xmlErrorPtr error) {
  if (error != nullptr && error->message != nullptr) static_cast<ErrorCapture*>(context)->Append(error->message);
}

// libxslt's generic error channel is process-wide; each thread's messages go
// to the capture active on it, or nowhere.
void CollectXslt(void*, const char* format, ...) {
  if (t_capture == nullptr) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  t_capture->Append(buf);
}

void Initialise() {
  xmlInitParser();
  xsltInit();
  xmlSetExternalEntityLoader(RefuseEntity);
  xsltSetLoaderFunc(RefuseDocument);
  xsltSetGenericErrorFunc(nullptr, CollectXslt);
  g_security_prefs = xsltNewSecurityPrefs();
  for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                    XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
    xsltSetSecurityPrefs(g_security_prefs, option, xsltSecurityForbid);
  }
  // Also for what a stylesheet pulls in while it compiles, where there is no
  // transform context yet.
  xsltSetDefaultSecurityPrefs(g_security_prefs);
}

}  // namespace

void EnsureXmlLibrary() {
  static std::once_flag once;
  std::call_once(once, Initialise);
}

xsltSecurityPrefsPtr ForbiddingSecurityPrefs() {
  EnsureXmlLibrary();
  return g_security_prefs;
}

ErrorCapture::ErrorCapture()
    : outer_(t_capture),
      saved_generic_(xmlGenericError),
      saved_generic_context_(xmlGenericErrorContext),
      saved_structured_(xmlStructuredError),
      saved_structured_context_(xmlStructuredErrorContext) {
  xmlSetGenericErrorFunc(this, &ErrorCapture::Collect);
  xmlSetStructuredErrorFunc(this, CollectStructured);
  t_capture = this;
}

ErrorCapture::~ErrorCapture() {
  t_capture = outer_;
  xmlSetStructuredErrorFunc(saved_structured_context_, saved_structured_);
  xmlSetGenericErrorFunc(saved_generic_context_, saved_generic_);
}

void ErrorCapture::Append(const char* text) {
  // Enough to say what went wrong; a hostile document cannot grow it.
  constexpr size_t kLimit = 2000;
  if (text_.size() < kLimit) text_.append(text, 0, kLimit - text_.size());
}

std::wstring ErrorCapture::Message() const {
  std::string line;
  for (char c : text_) line += (c == '\n' || c == '\r') ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return Utf8ToWide(line);
}

void ErrorCapture::Collect(void* context, const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  static_cast<ErrorCapture*>(context)->Append(buf);
}

}  // namespace platform::msxml
