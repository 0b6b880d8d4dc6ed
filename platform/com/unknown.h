// IUnknown and the few base interfaces that every component uses.
//
// An interface is an abstract class deriving from its base interface, with
//   static constexpr IID kIid   its interface id, and
//   using Base = <base interface>  (void for IUnknown),
// so that QueryInterface implementations can answer for the whole chain.
#pragma once

#include "com/guid.h"
#include "com/types.h"

struct IUnknown {
  static constexpr IID kIid = MakeGuid("00000000-0000-0000-C000-000000000046");
  using Base = void;
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // released through Release only
};

// Automation base of dual interfaces. Only the vtable part of a dual interface
// exists here: nothing calls through late binding.
struct IDispatch : IUnknown {
  static constexpr IID kIid = MakeGuid("00020400-0000-0000-C000-000000000046");
  using Base = IUnknown;

 protected:
  ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("00000001-0000-0000-C000-000000000046");
  using Base = IUnknown;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
  using Base = IUnknown;
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;

 protected:
  ~IErrorInfo() = default;
};

// Tells a client whether an interface reports its errors through the
// thread's error information.
struct ISupportErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  using Base = IUnknown;
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

template <class I>
constexpr const IID& IidOf() {
  return I::kIid;
}

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_IDispatch = IDispatch::kIid;
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;
inline constexpr IID IID_IErrorInfo = IErrorInfo::kIid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;
