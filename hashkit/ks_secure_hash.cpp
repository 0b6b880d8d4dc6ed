/*
 * Offers the login digest over COM: both texts become ANSI bytes, CSecureHash does the hashing,
 * and the caller's string is set only once the result has been allocated.
 */
#include "hashkit/ks_secure_hash.h"

#include "com/ansi_text.h"
#include "com/guarded_call.h"

HRESULT CKSSecureHash::GetSecureHash(BSTR text, BSTR nonce, BSTR* hashed) {
  if (text == nullptr) return E_INVALIDARG;
  if (hashed == nullptr) return E_POINTER;
  return platform::com::GuardedCall([&] {
    std::string digest;
    if (!hash_.GetNonceHash(platform::com::BstrToAnsi(text), platform::com::BstrToAnsi(nonce), &digest)) {
      return E_FAIL;
    }
    BSTR result = platform::com::AnsiToBstr(digest);
    if (result == nullptr) return E_OUTOFMEMORY;
    *hashed = result;
    return S_OK;
  });
}
