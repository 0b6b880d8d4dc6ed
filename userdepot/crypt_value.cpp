/*
 * Runs a stored value's bytes through CryptoAPI, deriving a new key from the pass phrase for each
 * attempt. CryptValue checks the sizes and calls RunKeyStream; when the user has no key container
 * it creates one and calls RunKeyStream a second time. Because a failed attempt leaves the bytes
 * as they were, the second one starts from the same input.
 */
#include "userdepot/crypt_value.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "crypto/scoped_handles.h"
#include "win32/debug_output.h"
#include "win32/last_error.h"

using platform::crypto::ScopedHash;
using platform::crypto::ScopedKey;
using platform::crypto::ScopedProvider;

namespace {

constexpr const char* kPassPhraseSetting = "CTI_USERDEPOT_PASSPHRASE";
constexpr const char* kDeployedPassPhrase = "qmtrolvawext";

bool RunKeyStream(const std::string& pass_phrase, std::string* bytes) {
  ScopedProvider prov;
  if (!CryptAcquireContextA(prov.Out(), nullptr, nullptr, PROV_RSA_FULL, 0)) return false;
  ScopedHash hash;
  if (!CryptCreateHash(prov.get(), CALG_MD5, 0, 0, hash.Out())) return false;
  if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(pass_phrase.data()),
                     static_cast<DWORD>(pass_phrase.size()), 0)) {
    return false;
  }
  ScopedKey key;
  if (!CryptDeriveKey(prov.get(), CALG_RC4, hash.get(), 0, key.Out())) return false;
  hash.Reset();
  // CryptEncrypt overwrites its buffer, so it works on a copy that replaces *bytes after success.
  // RC4 is a stream cipher: the output is as long as the input, and the buffer needs no room for
  // padding.
  std::string data = *bytes;
  DWORD length = static_cast<DWORD>(data.size());
  if (!CryptEncrypt(key.get(), 0, FALSE, 0, reinterpret_cast<BYTE*>(data.data()), &length, length)) return false;
  *bytes = std::move(data);
  return true;
}

void ReportFailure(const char* operation, DWORD error) {
  char line[64];
  // Provider codes have the top bit set and so print as negative numbers: NTE_BAD_KEYSET,
  // 0x80090016, appears as -2146893802.
  std::snprintf(line, sizeof line, "%s Error [%d]\n", operation, static_cast<int>(error));
  OutputDebugStringA(line);
}

}  // namespace

std::string StorePassPhrase() {
  const char* setting = std::getenv(kPassPhraseSetting);
  return setting != nullptr && *setting != 0 ? setting : kDeployedPassPhrase;
}

bool CryptValue(const std::string& pass_phrase, const char* operation, std::string* bytes, DWORD* error) {
  // CryptoAPI takes lengths as 32-bit DWORDs; a longer size would be cut by the casts in
  // RunKeyStream.
  if (pass_phrase.size() > UINT32_MAX || bytes->size() > UINT32_MAX) {
    *error = static_cast<DWORD>(NTE_BAD_DATA);
    ReportFailure(operation, *error);
    return false;
  }
  if (RunKeyStream(pass_phrase, bytes)) return true;
  *error = GetLastError();
  ReportFailure(operation, *error);
  if (*error != static_cast<DWORD>(NTE_BAD_KEYSET)) return false;
  // No key container for this user yet: create it and try once more.
  ScopedProvider created;
  // If the container cannot be created, *error still holds NTE_BAD_KEYSET from the first attempt.
  if (!CryptAcquireContextA(created.Out(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) return false;
  created.Reset();
  if (RunKeyStream(pass_phrase, bytes)) return true;
  *error = GetLastError();
  ReportFailure(operation, *error);
  return false;
}
