// Owners of cryptography handles that release them on every path, in the
// manner of the class library's cryptography wrappers.
#pragma once

#include <utility>

#include "crypto/crypto.h"

namespace platform::crypto {

template <BOOL (*Free)(ULONG_PTR)>
class ScopedCryptHandle {
 public:
  ScopedCryptHandle() = default;
  ~ScopedCryptHandle() { Reset(); }
  ScopedCryptHandle(const ScopedCryptHandle&) = delete;
  ScopedCryptHandle& operator=(const ScopedCryptHandle&) = delete;

  ULONG_PTR get() const { return handle_; }
  // For out-parameters: frees what is held and exposes the slot.
  ULONG_PTR* Out() {
    Reset();
    return &handle_;
  }
  void Reset() {
    if (ULONG_PTR handle = std::exchange(handle_, 0)) Free(handle);
  }

 private:
  ULONG_PTR handle_ = 0;
};

inline BOOL ReleaseProvider(HCRYPTPROV prov) { return CryptReleaseContext(prov, 0); }

using ScopedProvider = ScopedCryptHandle<&ReleaseProvider>;
using ScopedHash = ScopedCryptHandle<&CryptDestroyHash>;
using ScopedKey = ScopedCryptHandle<&CryptDestroyKey>;

}  // namespace platform::crypto
