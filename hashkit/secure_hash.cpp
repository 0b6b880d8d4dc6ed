/*
 * Computes the login digest through the Windows CryptoAPI. GetNonceHash calls HashToHex twice,
 * first for the SHA-1 of the password and then for the MD5 of the nonce, a colon and that
 * hexadecimal text. Each HashToHex call acquires a provider of its own, so nothing is kept between
 * calls. Provider failures come back as false, while an empty nonce is thrown as an exception.
 */
#include "hashkit/secure_hash.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "crypto/scoped_handles.h"
#include "win32/last_error.h"

using platform::crypto::ScopedHash;
using platform::crypto::ScopedProvider;

namespace {

bool AcquireBaseProvider(ScopedProvider* prov) {
  if (CryptAcquireContextA(prov->Out(), nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, 0)) return true;
  if (GetLastError() != static_cast<DWORD>(NTE_BAD_KEYSET)) return false;
  // A profile without its key container: create it and try once more, so
  // that the first login on a fresh profile does not fail.
  return CreateDefaultKeySet() && CryptAcquireContextA(prov->Out(), nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, 0);
}

}  // namespace

char NibbleToHexChar(unsigned value) {
  if (value <= 9) return static_cast<char>('0' + value);
  // Letters count from 10, so 11 becomes 'a' + 1, which is 'b'.
  if (value <= 15) return static_cast<char>('a' + value - 10);
  return '!';
}

bool CreateDefaultKeySet() {
  ScopedProvider prov;
  return CryptAcquireContextA(prov.Out(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET);
}

bool CSecureHash::HashToHex(const std::string& text, ALG_ID algorithm, std::string* hex) const {
  if (text.size() > UINT32_MAX) return false;  // more than one hashing call takes
  ScopedProvider prov;
  if (!AcquireBaseProvider(&prov)) return false;
  // Declared after the provider so that it is destroyed first: a hash handle must go before its
  // provider is released.
  ScopedHash hash;
  if (!CryptCreateHash(prov.get(), algorithm, 0, 0, hash.Out())) return false;
  if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0)) {
    return false;
  }
  // The size is asked for first because it depends on the algorithm: 20 bytes for SHA-1 and 16 for
  // MD5, which become 40 and 32 characters.
  DWORD size = 0;
  DWORD size_length = sizeof size;
  if (!CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &size_length, 0)) return false;
  std::vector<BYTE> value(size);
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, value.data(), &size, 0)) return false;
  // Cleared only once the value is there, so a failure above leaves the caller's text as it was.
  hex->clear();
  for (DWORD i = 0; i < size; ++i) {
    // The high half goes first, so the byte 0xA9 becomes a9.
    hex->push_back(NibbleToHexChar(value[i] >> 4));
    hex->push_back(NibbleToHexChar(value[i] & 0x0F));
  }
  return true;
}

bool CSecureHash::GetNonceHash(const std::string& text, const std::string& nonce, std::string* digest) const {
  std::string password_hash;
  if (!HashToHex(text, CALG_SHA1, &password_hash)) return false;
  if (nonce.empty()) throw std::invalid_argument("Nonce key required for secured hashing");
  return HashToHex(nonce + ":" + password_hash, CALG_MD5, digest);
}
