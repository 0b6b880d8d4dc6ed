// UserDepot's information store: a small per-user set of named text values
// in the registry, each optionally encrypted. A user creates the store
// ("UserDepot.QVClientInfoStore"), opens it, reads or writes values and
// closes it again.
#pragma once

#include "com/unknown.h"

struct IQVClientInfoStore : IDispatch {
  static constexpr IID kIid = MakeGuid("{6478BF04-D6D0-49E0-BC2C-88B04CE8E2AC}");
  using Base = IDispatch;
  // Creates or opens the key under HKEY_CURRENT_USER (all_users 0) or
  // HKEY_LOCAL_MACHINE; E_FAIL when it cannot.
  virtual HRESULT Open(LONG all_users) = 0;
  // A null name is the key's unnamed default value, a null value the empty
  // text. encrypted exactly 1 stores the value encrypted. E_FAIL when the
  // store is not open, the registry refuses, or the value has more than 1023
  // bytes in the ANSI code page.
  virtual HRESULT Add(BSTR name, BSTR value, LONG encrypted) = 0;
  // E_FAIL when the value cannot be deleted (also when the store is not open).
  virtual HRESULT Remove(BSTR name) = 0;
  virtual HRESULT Close() = 0;
  // The empty text with S_OK when the store is not open or the value is
  // missing, empty or too long; decrypted not 0 decrypts. E_INVALIDARG for a
  // null name.
  virtual HRESULT GetValue(BSTR name, LONG decrypted, BSTR* value) = 0;

 protected:
  ~IQVClientInfoStore() = default;
};

constexpr GUID LIBID_USERDEPOTLib = MakeGuid("{A93FE37E-2EF5-4444-A594-7491B504E0F7}");
constexpr CLSID CLSID_QVClientInfoStore = MakeGuid("{399C4688-6227-46D6-8632-13CBC2DFAC5F}");

#define USERDEPOT_PROGID_QVCLIENTINFOSTORE L"UserDepot.QVClientInfoStore"
