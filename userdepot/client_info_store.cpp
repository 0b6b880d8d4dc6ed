/*
 * Keeps named values under one fixed registry key, as text or as cipher text made with the pass
 * phrase given at construction. Open has to succeed before Add and Remove can work, whereas
 * GetValue on a closed store succeeds with an empty text. Add picks the registry type by its
 * encrypt flag and ReadStored picks the decoding by that type, but GetValue decrypts only on its
 * caller's word, so both sides must agree on the flag. The mutex guards the key handle that the
 * methods share.
 */
#include "userdepot/client_info_store.h"

#include <cwchar>
#include <vector>

#include "com/errorinfo.h"
#include "text/wtext.h"
#include "userdepot/crypt_value.h"

namespace {

constexpr const wchar_t* kStoreKey = L"Software\\Kestrova\\Quaventa\\Helmdeck\\";

// The text up to its first zero byte, as a C string reads it.
std::string UpToZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

LSTATUS SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, size_t size) {
  return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
}

}  // namespace

CClientInfoStore::CClientInfoStore(std::string pass_phrase) : pass_phrase_(std::move(pass_phrase)) {}

CClientInfoStore::~CClientInfoStore() { CloseLocked(); }

// Drops a key opened earlier first, so a failed Open leaves the store closed and not on its old
// key.
HRESULT CClientInfoStore::Open(bool all_users) {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
  HKEY root = all_users ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  if (RegCreateKeyExW(root, kStoreKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
      ERROR_SUCCESS) {
    key_ = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CClientInfoStore::Add(const std::string& name, const std::string& value, bool encrypt) {
  if (value.size() > kMaxValue) {
    return platform::com::ReportError(L"The value is longer than the store's 1023 bytes", E_FAIL);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (key_ == nullptr) return E_FAIL;
  const std::wstring wide_name = platform::Utf8ToWide(name);
  LSTATUS rc;
  if (encrypt) {
    // The whole cipher text: it may hold zero bytes, which text would cut.
    std::string cipher = value;
    DWORD error = 0;
    if (!CryptValue(pass_phrase_, "Add", &cipher, &error)) return E_FAIL;
    rc = SetValue(key_, wide_name, REG_BINARY, cipher.data(), cipher.size());
  } else {
    const std::wstring text = platform::Utf8ToWide(value);
    // The size is in bytes and takes in the terminator: three characters give (3 + 1) * 4 = 16
    // bytes with a 4-byte wchar_t.
    rc = SetValue(key_, wide_name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT CClientInfoStore::Remove(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key_ == nullptr) return E_FAIL;
  return RegDeleteValueW(key_, platform::Utf8ToWide(name).c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

void CClientInfoStore::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

// For callers that hold mutex_, which is not recursive: Open would deadlock on Close.
void CClientInfoStore::CloseLocked() {
  if (key_ == nullptr) return;
  RegFlushKey(key_);
  RegCloseKey(key_);
  key_ = nullptr;
}

HRESULT CClientInfoStore::GetValue(const std::string* name, bool decrypt, std::string* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  value->clear();
  // A closed store, a missing value and an empty one look the same to the caller: S_OK and no
  // text.
  if (key_ == nullptr) return S_OK;
  if (name == nullptr) return E_INVALIDARG;
  std::string bytes = ReadStored(platform::Utf8ToWide(*name));
  if (bytes.empty()) return S_OK;
  if (decrypt) {
    DWORD error = 0;
    if (!CryptValue(pass_phrase_, "GetValue", &bytes, &error)) return E_FAIL;
  }
  *value = UpToZero(bytes);
  return S_OK;
}

std::string CClientInfoStore::ReadStored(const std::wstring& name) const {
  // Room for kMaxValue characters of any width and the terminator.
  std::vector<wchar_t> buffer(kValueBuffer, 0);
  DWORD type = REG_NONE;
  // Capacity in bytes on the way in, bytes stored on the way out; a value that does not fit fails
  // the query and reads as missing.
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::string bytes;
  if (type == REG_SZ) {
    // Text: cipher text stored as text (the older form) ends at its first
    // zero byte, as any text does.
    bytes = platform::WideToUtf8(std::wstring_view(buffer.data(), wcsnlen(buffer.data(), size / sizeof(wchar_t))));
  } else if (type == REG_BINARY) {
    bytes.assign(reinterpret_cast<const char*>(buffer.data()), size);
  }
  // The limit counts narrow bytes: 600 characters of two bytes each fit the buffer, yet their 1200
  // bytes read as empty.
  return bytes.size() > kMaxValue ? std::string() : bytes;
}
