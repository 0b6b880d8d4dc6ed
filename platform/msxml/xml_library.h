// Process-wide set-up of libxml2 and libxslt, and the capture of the messages
// they report. Internal to platform/msxml.
#pragma once

#include <libxml/xmlerror.h>
#include <libxslt/security.h>

#include <string>

namespace platform::msxml {

// Initialises both libraries once per process (never cleaned up: other
// threads may still hold documents) and installs the layer's secure defaults:
// no document or entity is ever fetched by the libraries themselves, and
// stylesheets may neither read nor write files nor use the network.
void EnsureXmlLibrary();

// The security preferences given to every transform context.
xsltSecurityPrefsPtr ForbiddingSecurityPrefs();

// While alive, collects the messages libxml2 and libxslt report on the calling
// thread instead of printing them. Nests.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  void Append(const char* text);
  // The collected text on one line, without its trailing line break.
  std::wstring Message() const;

  // printf-style callback in the shape of libxml2's generic error function;
  // context is an ErrorCapture.
  static void Collect(void* context, const char* format, ...);

 private:
  std::string text_;
  ErrorCapture* outer_;
  xmlGenericErrorFunc saved_generic_;
  void* saved_generic_context_;
  xmlStructuredErrorFunc saved_structured_;
  void* saved_structured_context_;
};

}  // namespace platform::msxml
