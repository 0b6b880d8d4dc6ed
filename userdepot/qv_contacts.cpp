/*
 * Keeps contacts as plain values behind a COM collection. Add reads the given object's fields into
 * a new value, and Item builds a fresh object from a stored one, both under GuardedCall, so a
 * thrown error comes back as an HRESULT.
 */
#include "userdepot/qv_contacts.h"

#include <climits>

#include "com/guarded_call.h"
#include "userdepot/contact_objects.h"

using platform::com::GuardedCall;

HRESULT CQVContacts::Item(LONG index, IQVContact** contact) {
  if (contact == nullptr) return E_POINTER;
  *contact = nullptr;
  if (!InRange(index)) return E_INVALIDARG;
  return GuardedCall([&] {
    *contact = NewContactObject(contacts_[static_cast<size_t>(index)]).Detach();
    return S_OK;
  });
}

HRESULT CQVContacts::Add(IQVContact* contact) {
  if (contact == nullptr) return E_INVALIDARG;
  if (contacts_.size() >= static_cast<size_t>(LONG_MAX)) return E_OUTOFMEMORY;  // Count could not tell it
  return GuardedCall([&] {
    contacts_.push_back(ReadContact(contact));
    return S_OK;
  });
}

HRESULT CQVContacts::get_Count(LONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<LONG>(contacts_.size());
  return S_OK;
}

HRESULT CQVContacts::Remove(LONG index) {
  if (!InRange(index)) return E_INVALIDARG;
  // The contacts behind it move down, so their indexes drop by one.
  contacts_.erase(contacts_.begin() + index);
  return S_OK;
}
