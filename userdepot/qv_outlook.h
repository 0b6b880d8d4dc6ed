// The Outlook reader's COM class.
#pragma once

#include "com/object.h"
#include "userdepot/contacts.h"
#include "userdepot/outlook_reader.h"

// Call Initialize before get_Contacts, which gives E_FAIL until the reader has loaded. The
// collection handed out is the reader's own with a reference added for the caller, not a copy.
class CQVOutlook final : public platform::com::ComObject<CQVOutlook, IQVOutlook> {
 public:
  HRESULT Initialize() override;
  HRESULT get_Contacts(IQVContacts** contacts) override;
  HRESULT put_Contacts(IQVContacts*) override { return E_NOTIMPL; }
  HRESULT AddContact(IQVContact*) override { return E_NOTIMPL; }

 protected:
  ~CQVOutlook() override = default;

 private:
  friend class platform::com::ComObject<CQVOutlook, IQVOutlook>;
  CQVOutlook() = default;

  COutlookReader reader_;
};
