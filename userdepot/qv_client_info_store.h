// The information store's COM class.
#pragma once

#include "com/object.h"
#include "userdepot/client_info_store.h"
#include "userdepot/userdepot.h"

// Apartment-threaded in the registration; called directly on the caller's
// thread, like every object but the adapter.
class CQVClientInfoStore final : public platform::com::ComObject<CQVClientInfoStore, IQVClientInfoStore> {
 public:
  HRESULT Open(LONG all_users) override;
  HRESULT Add(BSTR name, BSTR value, LONG encrypted) override;
  HRESULT Remove(BSTR name) override;
  HRESULT Close() override;
  HRESULT GetValue(BSTR name, LONG decrypted, BSTR* value) override;

 protected:
  ~CQVClientInfoStore() override = default;

 private:
  friend class platform::com::ComObject<CQVClientInfoStore, IQVClientInfoStore>;
  CQVClientInfoStore();

  CClientInfoStore store_;
};
