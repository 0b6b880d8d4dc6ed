// Copies between plain contacts and contact objects. They go through the
// objects' interfaces, so that any implementation of them serves, and create
// new objects by class id, so that a class that cannot be created fails the
// copy with its creation error. Failures raise platform::com::ComError with
// the failing call's HRESULT.
#pragma once

#include "com/support.h"
#include "userdepot/contact.h"
#include "userdepot/contacts.h"

// All nine fields, through the contact's get properties.
CContact ReadContact(IQVContact* contact);
// Every contact of the collection, in order (Count, then Item for each).
CContacts ReadContacts(IQVContacts* contacts);
// A new QVContact holding all nine fields of the contact.
platform::com::ComPtr<IQVContact> NewContactObject(const CContact& contact);
// A new QVContacts holding copies of the contacts.
platform::com::ComPtr<IQVContacts> NewContactsObject(const CContacts& contacts);
