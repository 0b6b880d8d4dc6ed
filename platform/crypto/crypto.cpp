/*
 * Keeps contexts, hashes and RC4 keys in process-wide tables and does the hashing and the cipher
 * with nettle. A caller acquires a context, creates a hash under it, feeds it data, then reads the
 * digest or derives a key from it; both of these go through HashValue, which closes the hash to
 * further data. Work on a hash's or key's state runs under that object's own mutex, not the
 * table's. A key copies its bytes and a hash keeps no link to its context, so each outlives what
 * it was made from.
 */
#include "crypto/crypto.h"

#include <nettle/arcfour.h>
#include <nettle/nettle-meta.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "registry/registry.h"
#include "text/wtext.h"
#include "win32/last_error.h"

namespace {

constexpr size_t kRc4KeyBytes = 16;

enum class Provider { kDefault, kBase };

// Not changed after creation, so unlike Hash and Key it needs no mutex.
struct Context {
  Provider provider;
};

// The size of nettle's working state depends on the algorithm, so it is a byte buffer sized from
// the descriptor. The descriptor is one of nettle's globals and is not owned.
struct Hash {
  explicit Hash(const nettle_hash* meta) : meta(meta), state(meta->context_size) { meta->init(state.data()); }
  std::mutex mutex;
  const nettle_hash* meta;
  std::vector<uint8_t> state;
  std::vector<uint8_t> value;  // set once read; the hash then takes no more data
};

// Running the cipher changes the stream state, so the key bytes are kept beside it for Reset to
// rebuild the start.
struct Key {
  explicit Key(const uint8_t* bytes) {
    std::memcpy(key, bytes, kRc4KeyBytes);
    Reset();
  }
  void Reset() { arcfour_set_key(&stream, kRc4KeyBytes, key); }
  std::mutex mutex;
  uint8_t key[kRc4KeyBytes];
  arcfour_ctx stream;
};

// Handles are numbers into per-kind tables; one counter for all kinds, so a
// handle of one kind is never taken for another. An object stays alive while
// a call that found it still uses it.
std::atomic<ULONG_PTR> g_next_handle{1};

template <class T>
class HandleTable {
 public:
  ULONG_PTR Add(std::shared_ptr<T> object) {
    // Counting starts at 1, which leaves 0 to mean "no handle". Relaxed order is enough because
    // only distinct numbers matter here; the mutex below makes the object visible to other
    // threads.
    const ULONG_PTR handle = g_next_handle.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.emplace(handle, std::move(object));
    return handle;
  }
  // Returns a shared owner, so the table's lock is held only for the lookup and a Remove on
  // another thread cannot free the object under the caller.
  std::shared_ptr<T> Find(ULONG_PTR handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }
  bool Remove(ULONG_PTR handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing erased means an unknown or already removed handle, which is how a second destroy
    // comes to fail.
    return objects_.erase(handle) > 0;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<ULONG_PTR, std::shared_ptr<T>> objects_;
};

// A local static is built on first use, and the language makes that thread-safe; the same holds
// for the next two.
HandleTable<Context>& Contexts() {
  static HandleTable<Context> table;
  return table;
}
HandleTable<Hash>& Hashes() {
  static HandleTable<Hash> table;
  return table;
}
HandleTable<Key>& Keys() {
  static HandleTable<Key> table;
  return table;
}

// NTE_ codes and the registry's ERROR_ codes alike.
BOOL Fail(int32_t code) {
  // The cast keeps the bits of a negative code: NTE_BAD_HASH arrives as 0x80090002.
  SetLastError(static_cast<DWORD>(code));
  return FALSE;
}

const nettle_hash* HashAlgorithm(ALG_ID alg) {
  switch (alg) {
    case CALG_MD5:
      return &nettle_md5;
    case CALG_SHA1:
      return &nettle_sha1;
    default:
      return nullptr;
  }
}

// The digest, computed on first use; the caller holds the hash's mutex.
const std::vector<uint8_t>& HashValue(Hash& hash) {
  // An empty value means not yet read. The result must be kept, because nettle's digest call also
  // resets the state, and a second call would give the digest of no data.
  if (hash.value.empty()) {
    hash.value.resize(hash.meta->digest_size);
    hash.meta->digest(hash.state.data(), hash.value.size(), hash.value.data());
  }
  return hash.value;
}

// RC4 XORs the data with the key stream, so encryption and decryption are the same operation and
// both end here.
BOOL RunStream(HCRYPTKEY key_handle, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD length) {
  std::shared_ptr<Key> key = Keys().Find(key_handle);
  if (!key) return Fail(NTE_BAD_KEY);
  if (hash != 0) return Fail(NTE_BAD_HASH);  // hashing alongside is not offered
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  if (data == nullptr && length > 0) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(key->mutex);
  if (length > 0) arcfour_crypt(&key->stream, length, data, data);
  // Runs for an empty final call too, so a caller can rewind the key without passing data.
  if (final) key->Reset();
  return TRUE;
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV* prov, LPCWSTR, LPCWSTR provider, DWORD prov_type, DWORD flags) {
  if (prov == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *prov = 0;
  if ((flags & ~(CRYPT_NEWKEYSET | CRYPT_VERIFYCONTEXT)) != 0) return Fail(NTE_BAD_FLAGS);
  if (prov_type != PROV_RSA_FULL) return Fail(NTE_BAD_PROV_TYPE);
  Provider kind = Provider::kDefault;
  if (provider != nullptr) {
    // An exact match, case included; an empty name is not null and is refused.
    if (std::wcscmp(provider, MS_DEF_PROV_W) != 0) return Fail(NTE_KEYSET_NOT_DEF);
    kind = Provider::kBase;
  }
  *prov = Contexts().Add(std::make_shared<Context>(Context{kind}));
  return TRUE;
}

BOOL CryptAcquireContextA(HCRYPTPROV* prov, LPCSTR container, LPCSTR provider, DWORD prov_type, DWORD flags) {
  const std::wstring wide_container = container ? platform::Utf8ToWide(container) : std::wstring();
  const std::wstring wide_provider = provider ? platform::Utf8ToWide(provider) : std::wstring();
  // Null must stay null here, since it selects the default provider while an empty string would be
  // taken as an unknown name.
  return CryptAcquireContextW(prov, container ? wide_container.c_str() : nullptr,
                              provider ? wide_provider.c_str() : nullptr, prov_type, flags);
}

BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags) {
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  return Contexts().Remove(prov) ? TRUE : Fail(NTE_BAD_UID);
}

BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
  if (hash == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *hash = 0;
  if (!Contexts().Find(prov)) return Fail(NTE_BAD_UID);
  const nettle_hash* meta = HashAlgorithm(alg);
  if (meta == nullptr) return Fail(NTE_BAD_ALGID);
  if (key != 0) return Fail(NTE_BAD_KEY);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  *hash = Hashes().Add(std::make_shared<Hash>(meta));
  return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hash_handle, const BYTE* data, DWORD length, DWORD flags) {
  std::shared_ptr<Hash> hash = Hashes().Find(hash_handle);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  if (data == nullptr && length > 0) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(hash->mutex);
  // Tested under the lock, so no other thread can finish the digest between this test and the
  // update.
  if (!hash->value.empty()) return Fail(NTE_BAD_HASH_STATE);
  if (length > 0) hash->meta->update(hash->state.data(), length, data);
  return TRUE;
}

BOOL CryptGetHashParam(HCRYPTHASH hash_handle, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
  std::shared_ptr<Hash> hash = Hashes().Find(hash_handle);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (length == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  if (param != HP_HASHSIZE && param != HP_HASHVAL) return Fail(NTE_BAD_TYPE);
  const DWORD digest_size = hash->meta->digest_size;
  const DWORD needed = param == HP_HASHSIZE ? sizeof(DWORD) : digest_size;
  // The size query does not compute the digest, so the hash still takes data afterwards; the same
  // is true of the short-buffer failure below.
  if (data == nullptr) {
    *length = needed;
    return TRUE;
  }
  if (*length < needed) {
    *length = needed;
    return Fail(ERROR_MORE_DATA);
  }
  if (param == HP_HASHSIZE) {
    std::memcpy(data, &digest_size, sizeof digest_size);
  } else {
    std::lock_guard<std::mutex> lock(hash->mutex);
    std::memcpy(data, HashValue(*hash).data(), digest_size);
  }
  *length = needed;
  return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hash) { return Hashes().Remove(hash) ? TRUE : Fail(NTE_BAD_HASH); }

BOOL CryptDeriveKey(HCRYPTPROV prov, ALG_ID alg, HCRYPTHASH hash_handle, DWORD flags, HCRYPTKEY* key) {
  if (key == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *key = 0;
  std::shared_ptr<Context> context = Contexts().Find(prov);
  if (!context) return Fail(NTE_BAD_UID);
  std::shared_ptr<Hash> hash = Hashes().Find(hash_handle);
  if (!hash) return Fail(NTE_BAD_HASH);
  // The base provider derives 40-bit salted keys, which nothing here uses.
  if (alg != CALG_RC4 || context->provider != Provider::kDefault) return Fail(NTE_BAD_ALGID);
  // For example, flags of 0x00800000 give 128 and pass, 40 << 16 gives 40 and fails, and 0 asks
  // for the default length.
  const DWORD bits = flags >> 16;
  if ((flags & 0xFFFF) != 0 || (bits != 0 && bits != kRc4KeyBytes * 8)) return Fail(NTE_BAD_FLAGS);
  std::lock_guard<std::mutex> lock(hash->mutex);
  // Comes after the other checks, so a call refused by them leaves the hash open for data.
  const std::vector<uint8_t>& value = HashValue(*hash);
  // Key copies 16 bytes without a length of its own to check. MD5 gives exactly 16; SHA-1 gives
  // 20, of which the last 4 go unused.
  if (value.size() < kRc4KeyBytes) return Fail(NTE_BAD_LEN);
  *key = Keys().Add(std::make_shared<Key>(value.data()));
  return TRUE;
}

BOOL CryptDestroyKey(HCRYPTKEY key) { return Keys().Remove(key) ? TRUE : Fail(NTE_BAD_KEY); }

BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD buffer_length) {
  if (length == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // Answers before hash, flags and buffer_length are looked at, and leaves *length as it was.
  if (data == nullptr) {
    if (!Keys().Find(key)) return Fail(NTE_BAD_KEY);
    return TRUE;  // a stream cipher's output is as long as its input
  }
  // Tested before the key is looked up, so a short buffer is reported first even when the handle
  // is bad. The key stream does not move.
  if (buffer_length < *length) return Fail(ERROR_MORE_DATA);
  return RunStream(key, hash, final, flags, data, *length);
}

BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length) {
  if (length == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return RunStream(key, hash, final, flags, data, *length);
}
