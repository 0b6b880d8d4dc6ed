/*
 * Copies fields between CContact and Outlook items by means of tables of member pointers, and
 * provides the steps for reaching those items. ReadItem and WriteItem loop over whichever table
 * the caller passes, so the table alone decides which fields move. CreateOutlook returns its
 * errors as an HRESULT, while the other Outlook calls here raise theirs through Check.
 */
#include "userdepot/outlook_exchange.h"

#include "com/ansi_text.h"
#include "com/creation.h"

using Outlook::_ContactItem;
using platform::com::BStr;
using platform::com::Check;
using platform::com::ComPtr;

namespace {

// The business number goes to business_telephone_number here but to phone_number1 in
// kExchangeProperties. A contact read with one table and written with the other would not carry
// that number over.
constexpr ItemProperty kReaderProperties[] = {
    {&CContact::first_name, &_ContactItem::get_FirstName, &_ContactItem::put_FirstName},
    {&CContact::last_name, &_ContactItem::get_LastName, &_ContactItem::put_LastName},
    {&CContact::home_telephone_number, &_ContactItem::get_HomeTelephoneNumber,
     &_ContactItem::put_HomeTelephoneNumber},
    {&CContact::business_telephone_number, &_ContactItem::get_BusinessTelephoneNumber,
     &_ContactItem::put_BusinessTelephoneNumber},
    {&CContact::mobile_telephone_number, &_ContactItem::get_MobileTelephoneNumber,
     &_ContactItem::put_MobileTelephoneNumber},
};

// Fields without a row do not travel: a home telephone number is left out of an export, and an
// imported contact has that field empty.
constexpr ItemProperty kExchangeProperties[] = {
    {&CContact::first_name, &_ContactItem::get_FirstName, &_ContactItem::put_FirstName},
    {&CContact::last_name, &_ContactItem::get_LastName, &_ContactItem::put_LastName},
    {&CContact::address, &_ContactItem::get_BusinessAddress, &_ContactItem::put_BusinessAddress},
    {&CContact::email, &_ContactItem::get_Email1Address, &_ContactItem::put_Email1Address},
    {&CContact::mobile_telephone_number, &_ContactItem::get_MobileTelephoneNumber,
     &_ContactItem::put_MobileTelephoneNumber},
    {&CContact::nick_name, &_ContactItem::get_NickName, &_ContactItem::put_NickName},
    {&CContact::phone_number1, &_ContactItem::get_BusinessTelephoneNumber,
     &_ContactItem::put_BusinessTelephoneNumber},
};

// SameContact compares just these fields, so looking for a contact costs three property reads per
// item instead of the seven of kExchangeProperties.
constexpr ItemProperty kIdentityProperties[] = {
    {&CContact::nick_name, &_ContactItem::get_NickName, &_ContactItem::put_NickName},
    {&CContact::first_name, &_ContactItem::get_FirstName, &_ContactItem::put_FirstName},
    {&CContact::last_name, &_ContactItem::get_LastName, &_ContactItem::put_LastName},
};

}  // namespace

// The spans point into arrays of static storage duration, so callers may keep them.
std::span<const ItemProperty> ReaderProperties() { return kReaderProperties; }
std::span<const ItemProperty> ExchangeProperties() { return kExchangeProperties; }
std::span<const ItemProperty> IdentityProperties() { return kIdentityProperties; }

CContact ReadItem(_ContactItem* item, std::span<const ItemProperty> properties) {
  CContact contact;
  for (const ItemProperty& property : properties) {
    // Declared inside the loop so that each getter receives an empty BStr to fill.
    BStr text;
    Check((item->*property.get)(&text));
    contact.*property.field = platform::com::BstrToAnsi(text.Get());
  }
  return contact;
}

// Empty fields are written too and clear the property. The item is not saved here; the caller has
// to call Save, as the export does.
void WriteItem(const CContact& contact, _ContactItem* item, std::span<const ItemProperty> properties) {
  for (const ItemProperty& property : properties) {
    BStr text = BStr::Attach(platform::com::AnsiToBstr(contact.*property.field));
    if (text.IsNull()) platform::com::IssueError(E_OUTOFMEMORY);
    Check((item->*property.put)(text.Get()));
  }
}

HRESULT CreateOutlook(ComPtr<Outlook::_Application>& application) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(platform::outlook::kApplicationProgId, &clsid);
  // This is where a machine without Outlook's ProgID registered fails, before any attempt to
  // create the object.
  if (FAILED(hr)) return hr;
  return application.CreateInstance(clsid, CLSCTX_SERVER);
}

ComPtr<Outlook::_NameSpace> MapiNamespace(Outlook::_Application* application) {
  ComPtr<Outlook::_NameSpace> name_space;
  Check(application->GetNamespace(BStr(L"MAPI").Get(), &name_space));
  if (!name_space) platform::com::IssueError(E_FAIL, L"Outlook has no MAPI namespace.");
  return name_space;
}

// GetFirst and GetNext keep their position in the items object, so visit must not start another
// walk on the same object. An empty folder gives a null first item and ends the loop at once.
void ForEachContactItem(Outlook::_Items* items, const std::function<bool(_ContactItem*)>& visit) {
  ComPtr<IDispatch> item;
  Check(items->GetFirst(&item));
  while (item) {
    // The conversion asks the item for the contact interface; an item of another kind gives null
    // and is skipped without ending the walk.
    ComPtr<_ContactItem> contact(item);
    if (contact && !visit(contact.Get())) return;
    Check(items->GetNext(&item));
  }
}
