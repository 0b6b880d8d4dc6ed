// The user contact list's COM class.
#pragma once

#include "com/object.h"
#include "userdepot/contacts.h"
#include "userdepot/local_user_info.h"

class CQVLocalUserInfo final : public platform::com::ComObject<CQVLocalUserInfo, IQVLocalUserInfo> {
 public:
  // Hands out a collection of its own, so a client's changes reach the stored list only through
  // Save.
  HRESULT get_Contacts(IQVContacts** contacts) override;
  HRESULT Save(IQVContacts* contacts) override;
  HRESULT ImportOutlookContacts() override;
  // Any value but 0 asks for the prompt, so 1 and -1 mean the same.
  HRESULT ExportContactsToOutlook(LONG prompt_before_overwriting) override;

 protected:
  ~CQVLocalUserInfo() override = default;

 private:
  friend class platform::com::ComObject<CQVLocalUserInfo, IQVLocalUserInfo>;
  CQVLocalUserInfo() = default;

  CLocalUserInfo info_;
};
