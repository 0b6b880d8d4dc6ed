// The information store: named values under one registry key, plain or
// encrypted, read and written as narrow text in the ANSI code page.
#pragma once

#include <mutex>
#include <string>

#include "com/types.h"
#include "registry/registry.h"

class CClientInfoStore {
 public:
  // A value is read through a buffer of this many bytes, its terminating
  // zero included: longer values read as the empty text, and Add refuses
  // them.
  static constexpr size_t kValueBuffer = 1024;
  static constexpr size_t kMaxValue = kValueBuffer - 1;

  explicit CClientInfoStore(std::string pass_phrase);
  ~CClientInfoStore();
  CClientInfoStore(const CClientInfoStore&) = delete;
  CClientInfoStore& operator=(const CClientInfoStore&) = delete;

  // The key under HKEY_LOCAL_MACHINE when all_users, else HKEY_CURRENT_USER.
  HRESULT Open(bool all_users);
  // An empty name is the key's unnamed default value. Plain values are stored
  // as REG_SZ text, encrypted ones as the whole cipher text in REG_BINARY.
  HRESULT Add(const std::string& name, const std::string& value, bool encrypt);
  HRESULT Remove(const std::string& name);
  void Close();
  // A null name gives E_INVALIDARG once the store is open. Reads REG_SZ
  // values (also cipher text stored as text, up to its first zero byte) and
  // REG_BINARY cipher text.
  HRESULT GetValue(const std::string* name, bool decrypt, std::string* value);

 private:
  void CloseLocked();
  // The stored bytes: empty when missing, empty, too long or of another type.
  std::string ReadStored(const std::wstring& name) const;

  const std::string pass_phrase_;
  std::mutex mutex_;  // one instance may serve several threads
  HKEY key_ = nullptr;
};
