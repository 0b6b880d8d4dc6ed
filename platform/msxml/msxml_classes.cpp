// The XML classes that libplatform serves itself; registered like any other
// class, so removing their keys makes them impossible to create.
#include "com/creation.h"
#include "msxml/dom_document.h"
#include "msxml/xsl_template.h"

namespace platform::msxml {
namespace {

const com::BuiltinClass kClasses[] = {
    {{CLSID_DOMDocument60, L"Msxml2.DOMDocument.6.0", nullptr, L"XML DOM Document 6.0", L"Both"},
     &com::CreateComInstance<CDOMDocument>},
    {{CLSID_FreeThreadedDOMDocument60, L"Msxml2.FreeThreadedDOMDocument.6.0", nullptr,
      L"Free Threaded XML DOM Document 6.0", L"Both"},
     &com::CreateComInstance<CDOMDocument>},
    {{CLSID_XSLTemplate60, L"Msxml2.XSLTemplate.6.0", nullptr, L"XSL Template 6.0", L"Both"},
     &com::CreateComInstance<CXSLTemplate>},
};

struct Registrar {
  Registrar() {
    for (const com::BuiltinClass& c : kClasses) com::AddBuiltinClass(c);
  }
};
const Registrar registrar;

}  // namespace
}  // namespace platform::msxml
