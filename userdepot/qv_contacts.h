// The contact collection's COM class: an ordered list of contacts held by
// value. Item hands out a new contact object with a copy, so changing it
// leaves the collection as it is.
#pragma once

#include "com/object.h"
#include "userdepot/contact.h"
#include "userdepot/contacts.h"

class CQVContacts final : public platform::com::ComObject<CQVContacts, IQVContacts> {
 public:
  HRESULT Item(LONG index, IQVContact** contact) override;
  HRESULT Add(IQVContact* contact) override;
  HRESULT get_Count(LONG* count) override;
  HRESULT Remove(LONG index) override;

 protected:
  ~CQVContacts() override = default;

 private:
  friend class platform::com::ComObject<CQVContacts, IQVContacts>;
  CQVContacts() = default;

  bool InRange(LONG index) const { return index >= 0 && static_cast<size_t>(index) < contacts_.size(); }

  CContacts contacts_;
};
