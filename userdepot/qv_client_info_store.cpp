/*
 * Exposes the information store through COM by converting BSTRs to narrow strings and LONG flags
 * to bool, then forwarding to store_. Texts with an embedded NUL are refused before the store is
 * reached.
 */
#include "userdepot/qv_client_info_store.h"

#include "com/ansi_text.h"
#include "com/guarded_call.h"
#include "userdepot/crypt_value.h"

using platform::com::BstrToAnsi;
using platform::com::GuardedCall;
using platform::com::HasEmbeddedNul;

// The pass phrase is fetched once per object; a later change of the environment variable affects
// only objects created afterwards.
CQVClientInfoStore::CQVClientInfoStore() : store_(StorePassPhrase()) {}

HRESULT CQVClientInfoStore::Open(LONG all_users) {
  return GuardedCall([&] { return store_.Open(all_users != 0); });
}

HRESULT CQVClientInfoStore::Add(BSTR name, BSTR value, LONG encrypted) {
  // A NUL inside a text would cut it short in the registry.
  if (HasEmbeddedNul(name) || HasEmbeddedNul(value)) return E_INVALIDARG;
  // Encryption is requested by exactly 1; 2 or -1 stores the value unencrypted, while GetValue
  // decrypts for any non-zero flag.
  return GuardedCall([&] { return store_.Add(BstrToAnsi(name), BstrToAnsi(value), encrypted == 1); });
}

HRESULT CQVClientInfoStore::Remove(BSTR name) {
  if (HasEmbeddedNul(name)) return E_INVALIDARG;
  return GuardedCall([&] { return store_.Remove(BstrToAnsi(name)); });
}

HRESULT CQVClientInfoStore::Close() {
  store_.Close();
  return S_OK;
}

HRESULT CQVClientInfoStore::GetValue(BSTR name, LONG decrypted, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  if (HasEmbeddedNul(name)) return E_INVALIDARG;
  return GuardedCall([&] {
    const std::string narrow_name = BstrToAnsi(name);
    std::string text;
    // A null name is passed on as a null pointer, which keeps it distinct from an empty name.
    const HRESULT hr = store_.GetValue(name ? &narrow_name : nullptr, decrypted != 0, &text);
    if (FAILED(hr)) return hr;
    *value = platform::com::AnsiToBstr(text);
    return *value ? S_OK : E_OUTOFMEMORY;
  });
}
