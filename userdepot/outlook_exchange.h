// What the Outlook reader, the import and the export share: the fields that
// move between a contact and an Outlook contact item, and the steps to reach
// Outlook's contacts. Failures raise platform::com::ComError with the failing
// call's HRESULT.
#pragma once

#include <functional>
#include <span>

#include "com/support.h"
#include "outlook/outlook.h"
#include "userdepot/contact.h"

// A contact field and the contact item property it is exchanged with.
struct ItemProperty {
  std::string CContact::*field;
  HRESULT (Outlook::_ContactItem::*get)(BSTR*);
  HRESULT (Outlook::_ContactItem::*put)(BSTR);
};

// What the reader of every contacts folder takes: the same-named FirstName,
// LastName, HomeTelephoneNumber, BusinessTelephoneNumber and
// MobileTelephoneNumber.
std::span<const ItemProperty> ReaderProperties();
// What the import takes and the export writes: FirstName, LastName,
// Address - BusinessAddress, Email - Email1Address, MobileTelephoneNumber,
// NickName, PhoneNumber1 - BusinessTelephoneNumber.
std::span<const ItemProperty> ExchangeProperties();
// What tells whether Outlook has a contact already: NickName, FirstName and
// LastName.
std::span<const ItemProperty> IdentityProperties();

// A contact with the item's properties (an empty property gives an empty field).
CContact ReadItem(Outlook::_ContactItem* item, std::span<const ItemProperty> properties);
void WriteItem(const CContact& contact, Outlook::_ContactItem* item, std::span<const ItemProperty> properties);

// Outlook's application object, by its ProgID in any server context: S_OK
// or the error of its creation.
HRESULT CreateOutlook(platform::com::ComPtr<Outlook::_Application>& application);
// The application's "MAPI" namespace; E_FAIL when it hands out none.
platform::com::ComPtr<Outlook::_NameSpace> MapiNamespace(Outlook::_Application* application);
// Calls visit for each contact item of the items, from the first to the
// last, until visit returns false. Items of other kinds (distribution lists,
// for example) are passed over.
void ForEachContactItem(Outlook::_Items* items, const std::function<bool(Outlook::_ContactItem*)>& visit);
