// The login-digest COM class.
#pragma once

#include "com/object.h"
#include "hashkit/hashkit.h"
#include "hashkit/secure_hash.h"

// Registered Apartment with the free-threaded marshaler: called directly on
// the caller's thread.
class CKSSecureHash final : public platform::com::ComObject<CKSSecureHash, IKSSecureHash> {
 public:
  HRESULT GetSecureHash(BSTR text, BSTR nonce, BSTR* hashed) override;

 protected:
  ~CKSSecureHash() override = default;

 private:
  friend class platform::com::ComObject<CKSSecureHash, IKSSecureHash>;
  CKSSecureHash() = default;

  CSecureHash hash_;
};
