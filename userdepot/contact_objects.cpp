/*
 * Copies contacts field by field between plain structs and COM objects. Both directions walk
 * kProperties and kContactFields with one index, so entries at equal positions must mean the same
 * field. The collection functions build on the single-contact ones, and a failure leaves by
 * exception, without a partial result.
 */
#include "userdepot/contact_objects.h"

#include <iterator>

#include "com/ansi_text.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComPtr;

namespace {

struct ContactProperty {
  HRESULT (IQVContact::*get)(BSTR*);
  HRESULT (IQVContact::*put)(BSTR);
};

// In the order of kContactFields.
constexpr ContactProperty kProperties[] = {
    {&IQVContact::get_NickName, &IQVContact::put_NickName},
    {&IQVContact::get_FirstName, &IQVContact::put_FirstName},
    {&IQVContact::get_LastName, &IQVContact::put_LastName},
    {&IQVContact::get_Address, &IQVContact::put_Address},
    {&IQVContact::get_PhoneNumber1, &IQVContact::put_PhoneNumber1},
    {&IQVContact::get_Email, &IQVContact::put_Email},
    {&IQVContact::get_HomeTelephoneNumber, &IQVContact::put_HomeTelephoneNumber},
    {&IQVContact::get_BusinessTelephoneNumber, &IQVContact::put_BusinessTelephoneNumber},
    {&IQVContact::get_MobileTelephoneNumber, &IQVContact::put_MobileTelephoneNumber},
};
// Catches a field added to one table only; entries in a different order would still compile and
// swap texts.
static_assert(std::size(kProperties) == std::size(kContactFields));

}  // namespace

CContact ReadContact(IQVContact* contact) {
  CContact copy;
  for (size_t i = 0; i < std::size(kProperties); ++i) {
    const ContactProperty& property = kProperties[i];
    BStr text;
    Check((contact->*property.get)(&text));
    copy.*kContactFields[i].text = platform::com::BstrToAnsi(text.Get());
  }
  return copy;
}

CContacts ReadContacts(IQVContacts* contacts) {
  LONG count = 0;
  // The count is read once: a collection that shrinks meanwhile fails in Item, and contacts
  // appended meanwhile are missed.
  Check(contacts->get_Count(&count));
  CContacts copies;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IQVContact> contact;
    Check(contacts->Item(i, &contact));
    if (!contact) platform::com::IssueError(E_POINTER, L"The collection handed out no contact.");
    copies.push_back(ReadContact(contact.Get()));
  }
  return copies;
}

ComPtr<IQVContact> NewContactObject(const CContact& contact) {
  ComPtr<IQVContact> object;
  Check(object.CreateInstance(CLSID_QVContact));
  IQVContact* target = object.Get();
  for (size_t i = 0; i < std::size(kProperties); ++i) {
    // Through a named element: g++ 12's bounds check misreads an index
    // written inside a member-pointer call on a call's result.
    const ContactProperty& property = kProperties[i];
    BStr text = BStr::Attach(platform::com::AnsiToBstr(contact.*kContactFields[i].text));
    // Putting a null text would leave the field as it is and pass for success, so the copy has to
    // stop here.
    if (text.IsNull()) platform::com::IssueError(E_OUTOFMEMORY);
    Check((target->*property.put)(text.Get()));
  }
  return object;
}

ComPtr<IQVContacts> NewContactsObject(const CContacts& contacts) {
  ComPtr<IQVContacts> collection;
  Check(collection.CreateInstance(CLSID_QVContacts));
  // Add copies the contact, so the temporary object may go at the end of the statement.
  for (const CContact& contact : contacts) Check(collection->Add(NewContactObject(contact).Get()));
  return collection;
}
