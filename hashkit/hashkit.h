// HashKit: the login digest. The client proves its password to the
// telephony server with the lower-case hexadecimal MD5 of the server's
// nonce, a colon and the lower-case hexadecimal SHA-1 of the password, each
// over the texts' bytes in the ANSI code page.
#pragma once

#include "com/unknown.h"

struct IKSSecureHash : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B8A3D95-4544-4537-A138-28F40EF5ED84}");
  using Base = IDispatch;
  // E_INVALIDARG for a null text, E_POINTER for a null out pointer, E_FAIL
  // for an empty or null nonce or a provider failure (*hashed untouched).
  virtual HRESULT GetSecureHash(BSTR text, BSTR nonce, BSTR* hashed) = 0;

 protected:
  ~IKSSecureHash() = default;
};

constexpr GUID LIBID_HASHKITLib = MakeGuid("{8679CA14-856A-420D-9C4D-0F5EE5721896}");
constexpr CLSID CLSID_KSSecureHash = MakeGuid("{AB5B4F21-F8A8-45C1-82D9-27CE7BB6AB8B}");

#define HASHKIT_PROGID_KSSECUREHASH L"HashKit.KSSecureHash"
