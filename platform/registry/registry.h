// The registry: roots, keys with sub-keys and typed values, kept in one SQLite
// database per user so that values survive crashes and several threads and
// processes can share them.
//
// The database is the file named by the environment variable CTI_REGISTRY_DB,
// else $XDG_CONFIG_HOME/cti-connector/registry.db (~/.config when unset).
// Key and value names compare case-insensitively (ASCII) and are kept as
// written. REG_SZ data is kept as the bytes given (wide characters of this
// platform); sizes and ERROR_MORE_DATA are computed on those bytes.
#pragma once

#include <cstdint>
#include <string>

#include "com/types.h"
#include "win32/errors.h"

struct RegistryKey;
using HKEY = RegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// Predefined roots: distinguished handles that are never closed.
HKEY RegistryRoot(int index);
#define HKEY_CLASSES_ROOT (RegistryRoot(0))
#define HKEY_CURRENT_USER (RegistryRoot(1))
#define HKEY_LOCAL_MACHINE (RegistryRoot(2))

// The status codes (ERROR_SUCCESS, ERROR_MORE_DATA, ...) are the system error codes.

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                        REGSAM access, void* security, PHKEY result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
// Every write is committed when it is made, so flushing only checks the handle.
LSTATUS RegFlushKey(HKEY key);
// value_name null or empty names the key's unnamed default value.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* data_size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD data_size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name);
// Deletes a key that has no sub-keys.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key);
// Deletes a key with all its sub-keys and values (sub_key null: the key's contents).
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key);
// name_size: in characters, with the terminator on input, without it on output.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD* reserved,
                      LPWSTR key_class, DWORD* class_size, void* last_write);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* data_size);

namespace platform::registry {
// The database file in use (from the setting or the default).
std::string DatabasePath();
// Changes whenever the registry may have changed for the calling thread: a
// write by this process, or a commit by any other connection. Readers cache
// with it; a stamp with data_version -1 matches nothing.
struct ChangeStamp {
  uint64_t process_writes = 0;
  int64_t data_version = -1;
  bool operator==(const ChangeStamp& o) const {
    return data_version >= 0 && process_writes == o.process_writes && data_version == o.data_version;
  }
};
ChangeStamp CurrentChangeStamp();
// Convenience used by registration code and tests: REG_SZ text of a value.
bool ReadString(HKEY root, const std::wstring& key, const std::wstring& value_name, std::wstring* text);
LSTATUS WriteString(HKEY root, const std::wstring& key, const std::wstring& value_name, const std::wstring& text);
}  // namespace platform::registry
