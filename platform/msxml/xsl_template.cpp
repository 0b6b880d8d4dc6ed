/*
 * Runs XSLT through libxslt on private copies of DOM trees. Putting a stylesheet into a template
 * compiles it at once, and createProcessor gives the compiled form to a new processor, which keeps
 * it even when the template later takes another. A processor needs put_input before transform, and
 * the resulting text waits in it until get_output hands it out. The inner code reports failures by
 * throwing ComError, so the COM methods run it inside Shell.
 */
#include "msxml/xsl_template.h"

#include <libxml/xmlIO.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include "msxml/com_shell.h"
#include "msxml/dom_node.h"
#include "msxml/node_operations.h"
#include "msxml/xml_library.h"

namespace platform::msxml {

using com::IssueError;

namespace {

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using OwnedDoc = std::unique_ptr<xmlDoc, DocFree>;

// A document of its own holding a copy of node (a document or an element).
OwnedDoc CopyAsDocument(xmlNodePtr node) {
  if (node->type == XML_DOCUMENT_NODE) {
    OwnedDoc copy(xmlCopyDoc(reinterpret_cast<xmlDocPtr>(node), 1));
    if (!copy) IssueError(E_OUTOFMEMORY);
    return copy;
  }
  if (node->type != XML_ELEMENT_NODE) IssueError(E_INVALIDARG, L"Only a document or an element can be used here.");
  OwnedDoc copy(xmlNewDoc(BAD_CAST "1.0"));
  if (!copy) IssueError(E_OUTOFMEMORY);
  // The last argument asks for a recursive copy. From here until it becomes the root element the
  // copy has no owner, so nothing that can throw belongs between the two calls.
  xmlNodePtr root = xmlDocCopyNode(node, copy.get(), 1);
  if (root == nullptr) IssueError(E_OUTOFMEMORY);
  xmlDocSetRootElement(copy.get(), root);
  return copy;
}

struct TransformContextFree {
  void operator()(xsltTransformContextPtr ctxt) const { xsltFreeTransformContext(ctxt); }
};

struct OutputBufferClose {
  void operator()(xmlOutputBufferPtr buffer) const { xmlOutputBufferClose(buffer); }
};

// The result in the stylesheet's output method (xml, html or text), kept in
// UTF-8 whatever encoding the stylesheet names: the text is handed on wide.
std::wstring ResultText(xmlDocPtr result, xsltStylesheetPtr style) {
  // Without a document encoding libxml2 writes non-ASCII characters of
  // attribute values as character references.
  if (result->encoding == nullptr) result->encoding = xmlStrdup(BAD_CAST "UTF-8");
  // A buffer without an encoder leaves the bytes in UTF-8, which is what FromXmlText is given
  // below.
  std::unique_ptr<xmlOutputBuffer, OutputBufferClose> buffer(xmlAllocOutputBuffer(nullptr));
  if (!buffer) IssueError(E_OUTOFMEMORY);
  // The call returns a byte count, so 0 is a valid empty result and only a negative value is a
  // failure.
  if (xsltSaveResultTo(buffer.get(), result, style) < 0) IssueError(E_FAIL, L"The transform's result cannot be written.");
  const xmlChar* content = xmlOutputBufferGetContent(buffer.get());
  const size_t size = xmlOutputBufferGetSize(buffer.get());
  return FromXmlText(content ? std::string(reinterpret_cast<const char*>(content), size) : std::string());
}

}  // namespace

std::shared_ptr<const Stylesheet> Stylesheet::Compile(xmlNodePtr source) {
  EnsureXmlLibrary();
  OwnedDoc copy = CopyAsDocument(source);
  // Has to exist before the compile starts, since its message goes into the error below.
  ErrorCapture capture;
  xsltStylesheetPtr style = xsltParseStylesheetDoc(copy.get());
  if (style == nullptr) {
    // The document stays ours when compiling fails.
    IssueError(E_FAIL, L"The stylesheet cannot be compiled: " + capture.Message());
  }
  // Freeing a stylesheet also frees its document, so keeping ownership here would free the tree
  // twice.
  copy.release();  // now the stylesheet's
  return std::shared_ptr<const Stylesheet>(new Stylesheet(style));
}

Stylesheet::~Stylesheet() { xsltFreeStylesheet(style_); }

std::wstring Stylesheet::Transform(xmlNodePtr input) const {
  // libxslt may change its input (xsl:strip-space takes text out), and the
  // DOM's wrappers must not see that.
  OwnedDoc source = CopyAsDocument(input);
  ErrorCapture capture;
  // Locals go in reverse order: the result, then the context, then the source, so the context
  // never outlives the tree it works on.
  std::unique_ptr<xsltTransformContext, TransformContextFree> ctxt(xsltNewTransformContext(style_, source.get()));
  if (!ctxt) IssueError(E_OUTOFMEMORY);
  // The preferences must be in place before the transform starts; a context that does not take
  // them is not used.
  if (xsltSetCtxtSecurityPrefs(ForbiddingSecurityPrefs(), ctxt.get()) != 0) IssueError(E_FAIL);
  xsltSetTransformErrorFunc(ctxt.get(), &capture, &ErrorCapture::Collect);
  OwnedDoc result(xsltApplyStylesheetUser(style_, source.get(), nullptr, nullptr, nullptr, ctxt.get()));
  // libxslt can return a document even after an error or a terminating xsl:message, so the
  // context's state counts as well as the pointer.
  const bool failed = !result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED;
  if (failed) IssueError(E_FAIL, L"The transform failed: " + capture.Message());
  return ResultText(result.get(), style_);
}

HRESULT CXSLTemplate::putref_stylesheet(IXMLDOMNode* stylesheet) {
  xmlNodePtr node = XmlNodeOf(stylesheet);
  if (node == nullptr) return E_INVALIDARG;
  return Shell([&] {
    // Assigned only once Compile has returned, so a failed compile leaves the previous stylesheet
    // in use.
    stylesheet_ = Stylesheet::Compile(node);
    return S_OK;
  });
}

HRESULT CXSLTemplate::createProcessor(IXSLProcessor** processor) {
  if (processor == nullptr) return E_POINTER;
  *processor = nullptr;
  if (!stylesheet_) return com::ReportError(L"The template has no stylesheet.", E_FAIL);
  *processor = CXSLProcessor::Create(stylesheet_);
  return *processor ? S_OK : E_OUTOFMEMORY;
}

HRESULT CXSLProcessor::put_input(VARIANT input) {
  if (input.vt != VT_UNKNOWN && input.vt != VT_DISPATCH) return E_INVALIDARG;
  if (XmlNodeOf(input.punkVal) == nullptr) return E_INVALIDARG;
  // Only the reference is taken here. The tree is copied in transform, so changes made to the DOM
  // before that call still count.
  input_ = input.punkVal;
  return S_OK;
}

HRESULT CXSLProcessor::addParameter(BSTR, VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT CXSLProcessor::transform(VARIANT_BOOL* done) {
  if (done == nullptr) return E_POINTER;
  *done = VARIANT_FALSE;
  if (!input_) return com::ReportError(L"The processor has no input.", E_FAIL);
  return Shell([&] {
    // When this throws, done stays false and the text of an earlier transform is kept.
    output_ = stylesheet_->Transform(XmlNodeOf(input_.Get()));
    *done = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CXSLProcessor::get_output(VARIANT* output) {
  if (output == nullptr) return E_POINTER;
  VariantInit(output);
  const HRESULT hr = ReturnText(output_, &output->bstrVal);
  // The type is set only once the string is there, so a failure leaves the variant empty.
  if (SUCCEEDED(hr)) output->vt = VT_BSTR;
  return hr;
}

}  // namespace platform::msxml
