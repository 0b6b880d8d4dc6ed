// The four entry points of an in-process server, over a table of its classes.
//
//   const platform::com::ModuleClass kClasses[] = {
//     {{kClsidFoo, L"Lib.Foo.1", L"Lib.Foo", L"Foo Class", L"Free"}, &CreateComInstance<CFoo>},
//   };
//   CTI_COM_SERVER(kClasses)
#pragma once

#include <span>

#include "com/creation.h"
#include "com/object.h"

namespace platform::com {

struct ModuleClass {
  ClassRegistration registration;
  CreatorFunction create;
};

HRESULT ModuleGetClassObject(std::span<const ModuleClass> classes, REFCLSID clsid, REFIID iid, void** object);
HRESULT ModuleRegister(std::span<const ModuleClass> classes, const void* address_in_module);
HRESULT ModuleUnregister(std::span<const ModuleClass> classes);

}  // namespace platform::com

#define CTI_COM_EXPORT extern "C" __attribute__((visibility("default")))

// Defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer. Libraries are never unloaded, so DllCanUnloadNow
// answers S_FALSE. EXTRA_REGISTER / EXTRA_UNREGISTER run after the classes
// (for example a type library); use CTI_COM_SERVER for none.
#define CTI_COM_SERVER_WITH(table, extra_register, extra_unregister)                          \
  CTI_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {        \
    return ::platform::com::ModuleGetClassObject(table, clsid, iid, object);                   \
  }                                                                                            \
  CTI_COM_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }                                 \
  CTI_COM_EXPORT HRESULT DllRegisterServer() {                                                 \
    HRESULT hr = ::platform::com::ModuleRegister(table, reinterpret_cast<const void*>(&DllRegisterServer)); \
    if (SUCCEEDED(hr)) hr = extra_register();                                                  \
    return hr;                                                                                 \
  }                                                                                            \
  CTI_COM_EXPORT HRESULT DllUnregisterServer() {                                               \
    HRESULT hr = ::platform::com::ModuleUnregister(table);                                     \
    HRESULT hr2 = extra_unregister();                                                          \
    return FAILED(hr) ? hr : hr2;                                                              \
  }

namespace platform::com {
inline HRESULT NoExtraRegistration() { return S_OK; }
}  // namespace platform::com

#define CTI_COM_SERVER(table) \
  CTI_COM_SERVER_WITH(table, ::platform::com::NoExtraRegistration, ::platform::com::NoExtraRegistration)
