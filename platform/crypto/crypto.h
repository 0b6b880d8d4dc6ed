// The cryptography interface of the original platform, as far as the system
// uses it: provider contexts, MD5 and SHA-1 hashes, and RC4 keys derived from
// a hash, over nettle.
//
// Functions return TRUE on success; on failure they return FALSE and set the
// thread's last-error code (GetLastError in win32/last_error.h) to an NTE_
// code, ERROR_INVALID_PARAMETER or ERROR_MORE_DATA.
//
// The stand-in keeps no key containers: every container counts as present, so
// a first acquire on a fresh profile succeeds, and CRYPT_NEWKEYSET and
// CRYPT_VERIFYCONTEXT are accepted without effect. Two providers exist: the
// default one (no name), which derives RC4 keys as the platform's default
// strong provider does, and the base provider by its name, for hashing.
#pragma once

#include <cstdint>

#include "com/types.h"

using ULONG_PTR = uintptr_t;
using HCRYPTPROV = ULONG_PTR;
using HCRYPTHASH = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using ALG_ID = unsigned int;

constexpr DWORD PROV_RSA_FULL = 1;

#define MS_DEF_PROV_A "Microsoft Base Cryptographic Provider v1.0"
#define MS_DEF_PROV_W L"Microsoft Base Cryptographic Provider v1.0"

constexpr ALG_ID CALG_MD5 = 0x00008003;
constexpr ALG_ID CALG_SHA1 = 0x00008004;
constexpr ALG_ID CALG_RC4 = 0x00006801;

// CryptAcquireContext flags.
constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;

// CryptGetHashParam parameters.
constexpr DWORD HP_HASHVAL = 0x0002;
constexpr DWORD HP_HASHSIZE = 0x0004;

// Error codes (NTE_BAD_DATA and NTE_BAD_KEYSET stand in com/types.h).
constexpr HRESULT NTE_BAD_UID = static_cast<HRESULT>(0x80090001);
constexpr HRESULT NTE_BAD_HASH = static_cast<HRESULT>(0x80090002);
constexpr HRESULT NTE_BAD_KEY = static_cast<HRESULT>(0x80090003);
constexpr HRESULT NTE_BAD_LEN = static_cast<HRESULT>(0x80090004);
constexpr HRESULT NTE_BAD_ALGID = static_cast<HRESULT>(0x80090008);
constexpr HRESULT NTE_BAD_FLAGS = static_cast<HRESULT>(0x80090009);
constexpr HRESULT NTE_BAD_TYPE = static_cast<HRESULT>(0x8009000A);
constexpr HRESULT NTE_BAD_HASH_STATE = static_cast<HRESULT>(0x8009000C);
constexpr HRESULT NTE_NO_MEMORY = static_cast<HRESULT>(0x8009000E);
constexpr HRESULT NTE_BAD_PROV_TYPE = static_cast<HRESULT>(0x80090014);
constexpr HRESULT NTE_KEYSET_NOT_DEF = static_cast<HRESULT>(0x80090019);

// container: ignored (no containers). provider: null for the default
// provider, or MS_DEF_PROV; any other name fails with NTE_KEYSET_NOT_DEF.
BOOL CryptAcquireContextW(HCRYPTPROV* prov, LPCWSTR container, LPCWSTR provider, DWORD prov_type, DWORD flags);
BOOL CryptAcquireContextA(HCRYPTPROV* prov, LPCSTR container, LPCSTR provider, DWORD prov_type, DWORD flags);
BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags);

// alg: CALG_MD5 or CALG_SHA1; key must be 0.
BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash);
// Fails with NTE_BAD_HASH_STATE once the hash value has been read.
BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags);
// HP_HASHSIZE (a DWORD) or HP_HASHVAL (the digest, which ends the hashing).
// data null: *length receives the size needed.
BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* length, DWORD flags);
BOOL CryptDestroyHash(HCRYPTHASH hash);

// alg: CALG_RC4 from the default provider. The key is the first 128 bits of
// the hash value, without salt: the default strong provider's derivation with
// its default key length. The upper 16 bits of flags may give that length
// (128); other flags fail with NTE_BAD_FLAGS. The hash value is read, so the
// hash takes no more data.
BOOL CryptDeriveKey(HCRYPTPROV prov, ALG_ID alg, HCRYPTHASH hash, DWORD flags, HCRYPTKEY* key);
BOOL CryptDestroyKey(HCRYPTKEY key);

// RC4 in place; *length bytes in, *length bytes out. The key stream goes on
// from call to call; `final` returns the key to its start after this call.
// hash must be 0. CryptEncrypt with data null only reports the size; a
// buffer_length below *length fails with ERROR_MORE_DATA.
BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD buffer_length);
BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length);
