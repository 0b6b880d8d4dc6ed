/*
 * Copies text between the contact's narrow string fields and COM's BSTR; a pointer to member picks
 * the field, so Get and Put can serve every property.
 */
#include "userdepot/qv_contact.h"

#include "com/ansi_text.h"
#include "com/guarded_call.h"

HRESULT CQVContact::Get(std::string CContact::*field, BSTR* text) const {
  if (text == nullptr) return E_POINTER;
  *text = platform::com::AnsiToBstr(contact_.*field);
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQVContact::Put(std::string CContact::*field, BSTR text) {
  if (text == nullptr) return S_OK;  // a missing text leaves the field as it is
  return platform::com::GuardedCall([&] {
    contact_.*field = platform::com::BstrToAnsi(text);
    return S_OK;
  });
}
