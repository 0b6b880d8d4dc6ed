// Implementation helpers for component classes: reference counting,
// QueryInterface over the interfaces a class lists, and class factories.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "com/unknown.h"

namespace platform::com {

// True when iid names I or one of its base interfaces.
template <class I>
bool InterfaceChainHas(REFIID iid) {
  if (iid == I::kIid) return true;
  if constexpr (!std::is_void_v<typename I::Base>) {
    return InterfaceChainHas<typename I::Base>(iid);
  } else {
    return false;
  }
}

// Base of a component class implementing Interfaces (the first is the default,
// which also answers IUnknown and IDispatch). Thread-safe reference count;
// the object deletes itself on its last Release.
//
//   class CFoo : public ComObject<CFoo, IFoo, IBar> { ... };
//   CFoo* foo = ComObject<...>::Create<CFoo>(args...)  // count 1
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(FindInterface<Interfaces>(iid, object) || ...)) {
      *object = static_cast<Derived*>(this)->QueryExtraInterface(iid);
      if (*object == nullptr) return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    // acq_rel rather than release plus a fence: same ordering, and visible to
    // ThreadSanitizer.
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      delete this;  // virtual: the derived destructor may stay non-public
    }
    return left;
  }

  // A new object with a reference count of one.
  template <class... Args>
  static Derived* Create(Args&&... args) {
    auto* object = new (std::nothrow) Derived(std::forward<Args>(args)...);
    if (object != nullptr) object->AddRef();
    return object;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  // Answers interfaces beyond the listed ones (for example a private class
  // IID); returns the pointer without adding a reference, or null.
  void* QueryExtraInterface(REFIID) { return nullptr; }

 private:
  template <class I>
  bool FindInterface(REFIID iid, void** object) {
    if (!InterfaceChainHas<I>(iid)) return false;
    *object = static_cast<I*>(this);
    return true;
  }

  std::atomic<ULONG> refs_{0};
};

// Creates a new object of T and asks it for iid. T must be default
// constructible and may define `HRESULT FinalConstruct()`.
template <class T>
HRESULT CreateComInstance(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  T* instance = T::Create();
  if (instance == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  if constexpr (requires(T& t) { t.FinalConstruct(); }) hr = instance->FinalConstruct();
  if (SUCCEEDED(hr)) hr = instance->QueryInterface(iid, object);
  instance->Release();
  return hr;
}

using CreatorFunction = HRESULT (*)(REFIID iid, void** object);

// A class factory that creates through a creator function.
class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  explicit ClassFactory(CreatorFunction creator) : creator_(creator) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return creator_(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  CreatorFunction creator_;
};

}  // namespace platform::com
