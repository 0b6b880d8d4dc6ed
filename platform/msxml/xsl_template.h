// XSLT templates and processors (XSLTemplate60) over libxslt. Internal to
// platform/msxml.
#pragma once

#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>

#include "com/object.h"
#include "com/support.h"
#include "msxml/msxml.h"

namespace platform::msxml {

// A compiled stylesheet: compiled once, used by any number of transforms,
// each with a transform context of its own (so also from several threads).
class Stylesheet {
 public:
  // Compiles a copy of the stylesheet document (or element): libxslt owns
  // and may change the tree it compiles. Throws ComError.
  static std::shared_ptr<const Stylesheet> Compile(xmlNodePtr source);
  ~Stylesheet();
  Stylesheet(const Stylesheet&) = delete;
  Stylesheet& operator=(const Stylesheet&) = delete;

  // Transforms a copy of the input document (or element) and returns the
  // result as text in the stylesheet's output method. Throws ComError.
  std::wstring Transform(xmlNodePtr input) const;

 private:
  explicit Stylesheet(xsltStylesheetPtr style) : style_(style) {}
  xsltStylesheetPtr style_;
};

class CXSLTemplate final : public com::ComObject<CXSLTemplate, IXSLTemplate> {
 public:
  HRESULT putref_stylesheet(IXMLDOMNode* stylesheet) override;
  HRESULT createProcessor(IXSLProcessor** processor) override;

 private:
  ~CXSLTemplate() override = default;
  std::shared_ptr<const Stylesheet> stylesheet_;
};

class CXSLProcessor final : public com::ComObject<CXSLProcessor, IXSLProcessor> {
 public:
  explicit CXSLProcessor(std::shared_ptr<const Stylesheet> stylesheet) : stylesheet_(std::move(stylesheet)) {}
  HRESULT put_input(VARIANT input) override;
  HRESULT addParameter(BSTR name, VARIANT value, BSTR namespace_uri) override;
  HRESULT transform(VARIANT_BOOL* done) override;
  HRESULT get_output(VARIANT* output) override;

 private:
  ~CXSLProcessor() override = default;

  std::shared_ptr<const Stylesheet> stylesheet_;
  com::ComPtr<IUnknown> input_;  // a DOM node of this layer, kept alive
  std::wstring output_;
};

}  // namespace platform::msxml
