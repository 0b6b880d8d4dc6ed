// Smart pointers and wrappers in the style of the compiler's COM support
// classes: ComPtr (interface pointer), BStr (owned BSTR), Variant (owned
// VARIANT) and ComError, the exception that carries a failed HRESULT.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/unknown.h"
#include "com/variant.h"

namespace platform::com {

class ComError : public std::exception {
 public:
  // Takes the description from the thread's error information when present.
  explicit ComError(HRESULT hr);
  ComError(HRESULT hr, std::wstring description);
  HRESULT Error() const { return hr_; }
  const std::wstring& Description() const { return description_; }
  // "description" or, without one, the system text of the code.
  std::wstring ErrorMessage() const;
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  HRESULT hr_;
  std::wstring description_;
  std::string what_;
};

[[noreturn]] void IssueError(HRESULT hr);
[[noreturn]] void IssueError(HRESULT hr, const std::wstring& description);
inline HRESULT Check(HRESULT hr) {
  if (FAILED(hr)) IssueError(hr);
  return hr;
}
// Text of a well-known code, such as "E_POINTER", or "0x80004005" style hex.
std::wstring HResultText(HRESULT hr);

HRESULT CreateInstanceByName(const wchar_t* clsid_or_progid, REFIID iid, void** object);

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference to p.
  ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // QueryInterface from another interface pointer (null when unsupported).
  template <class U>
  explicit ComPtr(const ComPtr<U>& o) {
    if (o) o->QueryInterface(T::kIid, reinterpret_cast<void**>(&p_));
  }
  ~ComPtr() { Release(); }

  ComPtr& operator=(const ComPtr& o) {
    ComPtr(o).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    ComPtr(std::move(o)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  T* operator->() const {
    if (p_ == nullptr) IssueError(E_POINTER);
    return p_;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return p_ != nullptr; }
  T* Get() const { return p_; }
  // For out-parameters: releases what is held and exposes the slot.
  T** operator&() {
    Release();
    return &p_;
  }
  void** AsOut() { return reinterpret_cast<void**>(operator&()); }

  void Attach(T* p) {
    Release();
    p_ = p;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Release() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  template <class U>
  HRESULT QueryInterface(ComPtr<U>* out) const {
    if (p_ == nullptr) return E_POINTER;
    return p_->QueryInterface(U::kIid, out->AsOut());
  }
  HRESULT CreateInstance(REFCLSID clsid, DWORD context = 0x17 /* CLSCTX_ALL */);
  HRESULT CreateInstance(const wchar_t* clsid_or_progid) {
    Release();
    return CreateInstanceByName(clsid_or_progid, T::kIid, reinterpret_cast<void**>(&p_));
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

HRESULT CreateInstanceOf(REFCLSID clsid, DWORD context, REFIID iid, void** object);

template <class T>
HRESULT ComPtr<T>::CreateInstance(REFCLSID clsid, DWORD context) {
  Release();
  return CreateInstanceOf(clsid, context, T::kIid, reinterpret_cast<void**>(&p_));
}

// An owned BSTR. Null and empty stay distinct.
class BStr {
 public:
  BStr() = default;
  BStr(std::nullptr_t) {}
  BStr(const wchar_t* text);           // null text gives a null BSTR
  BStr(const std::wstring& text);
  BStr(std::wstring_view text);
  BStr(const BStr& o);
  BStr(BStr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  ~BStr() { SysFreeString(b_); }
  BStr& operator=(BStr o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }

  // Takes ownership of b.
  static BStr Attach(BSTR b) {
    BStr s;
    s.b_ = b;
    return s;
  }
  BSTR Detach() { return std::exchange(b_, nullptr); }
  BSTR Get() const { return b_; }
  // For out-parameters.
  BSTR* operator&() {
    SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  bool IsNull() const { return b_ == nullptr; }
  UINT Length() const { return SysStringLen(b_); }
  // The text (empty for a null BSTR).
  std::wstring Text() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }
  BSTR Copy() const { return b_ ? SysAllocStringLen(b_, SysStringLen(b_)) : nullptr; }

 private:
  BSTR b_ = nullptr;
};

// An owned VARIANT.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const wchar_t* text);          // VT_BSTR
  Variant(const std::wstring& text);     // VT_BSTR
  Variant(int32_t value);                // VT_I4
  Variant(bool value);                   // VT_BOOL
  Variant(IUnknown* unknown);            // VT_UNKNOWN, adds a reference
  Variant(const VARIANT& v);
  Variant(const Variant& o) : Variant(o.v_) {}
  ~Variant() { VariantClear(&v_); }
  Variant& operator=(const Variant& o);

  VARIANT* operator&() {
    VariantClear(&v_);
    return &v_;
  }
  const VARIANT& Get() const { return v_; }
  VARIANT* GetAddress() { return &v_; }
  VARIANT Detach() {
    VARIANT v = v_;
    VariantInit(&v_);
    return v;
  }
  VARTYPE Type() const { return v_.vt; }
  // VariantChangeType to BSTR; raises ComError on failure.
  std::wstring ToText() const;

 private:
  VARIANT v_;
};

}  // namespace platform::com
