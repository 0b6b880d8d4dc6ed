/*
 * Provides COM activation and registration on top of the registry and dlopen. Registration writes
 * CLSID, ProgID, type library, interface and AppID keys; activation reads the CLSID key back,
 * resolves the library path and asks that library for a class factory. Classes built into the
 * platform are registered under the platform library's own path, and activation recognizes that
 * path and uses the in-memory table instead of loading anything. The built-in table and the loaded
 * libraries are shared by the process under mutexes, while apartment state and lookup caches
 * belong to one thread and take no lock.
 */
#include "com/creation.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "com/module.h"
#include "registry/registry.h"
#include "text/wtext.h"
#include "win32/messages.h"

namespace platform::com {
namespace {

// One thread's apartment: count is the number of CoInitializeEx calls not yet matched by
// CoUninitialize, and kind is kNone while it is 0.
struct ApartmentState {
  Apartment kind = Apartment::kNone;
  int count = 0;
};
thread_local ApartmentState t_apartment;

// The mutex and the table are made at first use, so they exist even if a static initializer in
// another file adds a class.
std::mutex& BuiltinMutex() {
  static std::mutex m;
  return m;
}
std::vector<BuiltinClass>& Builtins() {
  static std::vector<BuiltinClass> table;
  return table;
}

// Resolves symbolic links, so that one library reached by two names compares equal and is loaded
// under one key. A path that cannot be resolved, such as one to a file that does not exist, comes
// back unchanged.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The address of a function defined here makes the dynamic linker name the binary that holds this
// code.
const std::string& PlatformPath() {
  static const std::string path = RealPath(ModulePathOf(reinterpret_cast<const void*>(&CoCreateInstance)));
  return path;
}

// Loaded libraries by path; they are never unloaded.
void* LoadLibrary(const std::string& path) {
  static std::mutex m;
  static std::map<std::string, void*> loaded;
  std::lock_guard<std::mutex> lock(m);
  auto it = loaded.find(path);
  if (it != loaded.end()) return it->second;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // A failed dlopen is not remembered, so a later call tries again, for example once the file is
  // in place.
  if (handle != nullptr) loaded[path] = handle;
  return handle;
}

std::wstring ClsidKey(REFCLSID clsid) { return L"CLSID\\" + GuidToString(clsid); }

// What the registry said about a class or ProgID, valid while the registry's
// change stamp stays the same. Per thread, because the stamp is per connection.
struct CachedPath {
  registry::ChangeStamp stamp;
  std::string path;  // resolved library path; empty when not registered
};
struct CachedClsid {
  registry::ChangeStamp stamp;
  HRESULT hr;
  CLSID clsid;
};
thread_local std::map<CLSID, CachedPath> t_server_paths;
thread_local std::map<std::wstring, CachedClsid> t_progids;

// The registered in-process server of a class, resolved; empty when none.
std::string ServerPath(REFCLSID clsid) {
  // Taken before the read: if the registry changes in between, the entry keeps the older stamp and
  // the next call reads again.
  const registry::ChangeStamp stamp = registry::CurrentChangeStamp();
  auto it = t_server_paths.find(clsid);
  if (it != t_server_paths.end() && it->second.stamp == stamp) return it->second.path;
  std::wstring path;
  std::string resolved;
  if (registry::ReadString(HKEY_CLASSES_ROOT, ClsidKey(clsid) + L"\\InprocServer32", L"", &path) && !path.empty()) {
    resolved = RealPath(WideToUtf8(path));
  }
  // An empty result is cached too, so repeated requests for an unregistered class cost no further
  // read until the stamp changes.
  t_server_paths[clsid] = CachedPath{stamp, resolved};
  return resolved;
}

// Tries the name's own CLSID key first and follows CurVer only when that is absent. For example,
// App.Thing without a CLSID but with CurVer App.Thing.1 is looked up as App.Thing.1\CLSID. At most
// two names are tried, so a CurVer that points back to itself cannot loop. A CLSID text that does
// not parse ends the search at once.
HRESULT LookUpProgId(const std::wstring& progid, CLSID* clsid) {
  std::wstring name = progid;
  for (int hop = 0; hop < 2; ++hop) {
    std::wstring text;
    if (registry::ReadString(HKEY_CLASSES_ROOT, name + L"\\CLSID", L"", &text)) {
      return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    }
    std::wstring current;
    if (!registry::ReadString(HKEY_CLASSES_ROOT, name + L"\\CurVer", L"", &current)) break;
    name = current;
  }
  return CO_E_CLASSSTRING;
}

HRESULT BuiltinClassObject(REFCLSID clsid, REFIID iid, void** object) {
  CreatorFunction create = nullptr;
  {
    // The lock covers only the search; the factory is made and queried after it is released.
    std::lock_guard<std::mutex> lock(BuiltinMutex());
    for (const BuiltinClass& b : Builtins()) {
      if (b.registration.clsid == clsid) create = b.create;
    }
  }
  if (create == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  ClassFactory* factory = ClassFactory::Create(create);
  if (factory == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(iid, object);
  // Drops this function's own reference. If QueryInterface succeeded, the caller holds the one it
  // added; if not, the factory goes away here.
  factory->Release();
  return hr;
}

LSTATUS SetDefault(const std::wstring& key, const std::wstring& text) {
  return registry::WriteString(HKEY_CLASSES_ROOT, key, L"", text);
}

}  // namespace

Apartment CurrentApartment() { return t_apartment.kind; }

// Returns the file name of the loaded binary that contains the address, as the dynamic linker
// knows it, or an empty string when no binary does.
std::string ModulePathOf(const void* address_in_module) {
  Dl_info info{};
  if (dladdr(address_in_module, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

// Writes the keys class by class and stops at the first failed write with REGDB_E_WRITEREGDB.
// Nothing is rolled back: keys written up to then stay until UnregisterClasses removes them.
HRESULT RegisterClasses(const std::string& library_path, std::span<const ClassRegistration> classes) {
  const std::wstring path = Utf8ToWide(RealPath(library_path));
  for (const ClassRegistration& c : classes) {
    const std::wstring clsid_text = GuidToString(c.clsid);
    const std::wstring key = ClsidKey(c.clsid);
    const std::wstring description = c.description ? c.description : L"";
    // This path is what ServerPath reads back when the class is created. The && chain skips the
    // remaining writes after a failure, and the optional steps below test ok for the same reason.
    bool ok = SetDefault(key, description) == ERROR_SUCCESS &&
              SetDefault(key + L"\\InprocServer32", path) == ERROR_SUCCESS &&
              registry::WriteString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel",
                                    c.threading_model ? c.threading_model : L"Apartment") == ERROR_SUCCESS;
    if (ok && c.programmable) ok = SetDefault(key + L"\\Programmable", L"") == ERROR_SUCCESS;
    if (ok && c.progid) {
      ok = SetDefault(key + L"\\ProgID", c.progid) == ERROR_SUCCESS &&
           SetDefault(c.progid, description) == ERROR_SUCCESS &&
           SetDefault(std::wstring(c.progid) + L"\\CLSID", clsid_text) == ERROR_SUCCESS;
    }
    // The version-independent name gets its own CLSID key, so LookUpProgId resolves it at the
    // first try; CurVer, which points to the versioned name, is written only if there is one.
    if (ok && c.version_independent) {
      ok = SetDefault(key + L"\\VersionIndependentProgID", c.version_independent) == ERROR_SUCCESS &&
           SetDefault(c.version_independent, description) == ERROR_SUCCESS &&
           SetDefault(std::wstring(c.version_independent) + L"\\CLSID", clsid_text) == ERROR_SUCCESS;
      if (ok && c.progid) {
        ok = SetDefault(std::wstring(c.version_independent) + L"\\CurVer", c.progid) == ERROR_SUCCESS;
      }
    }
    if (!ok) return REGDB_E_WRITEREGDB;
  }
  return S_OK;
}

// Delete results are ignored, so classes that were never registered, or only in part, can be
// unregistered and the result is still S_OK.
HRESULT UnregisterClasses(std::span<const ClassRegistration> classes) {
  for (const ClassRegistration& c : classes) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, ClsidKey(c.clsid).c_str());
    if (c.progid) RegDeleteTreeW(HKEY_CLASSES_ROOT, c.progid);
    if (c.version_independent) RegDeleteTreeW(HKEY_CLASSES_ROOT, c.version_independent);
  }
  return S_OK;
}

HRESULT RegisterTypeLibrary(const std::string& library_path, REFGUID libid, const wchar_t* help_string,
                            const wchar_t* version) {
  // The version is a level below the library id, so several versions can stand side by side;
  // UnregisterTypeLibrary deletes the id's key and with it all of them.
  const std::wstring key = L"TypeLib\\" + GuidToString(libid) + L"\\" + version;
  const bool ok = SetDefault(key, help_string ? help_string : L"") == ERROR_SUCCESS &&
                  SetDefault(key + L"\\0\\linux64", Utf8ToWide(RealPath(library_path))) == ERROR_SUCCESS &&
                  SetDefault(key + L"\\FLAGS", L"0") == ERROR_SUCCESS;
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterTypeLibrary(REFGUID libid) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"TypeLib\\" + GuidToString(libid)).c_str());
  return S_OK;
}

HRESULT RegisterInterface(REFIID iid, const wchar_t* name, REFGUID libid, const wchar_t* version) {
  // Dispatch interfaces travel through the automation marshaler.
  static const wchar_t kDispatchProxy[] = L"{00020420-0000-0000-C000-000000000046}";
  const std::wstring key = L"Interface\\" + GuidToString(iid);
  const bool ok = SetDefault(key, name ? name : L"") == ERROR_SUCCESS &&
                  SetDefault(key + L"\\ProxyStubClsid32", kDispatchProxy) == ERROR_SUCCESS &&
                  SetDefault(key + L"\\TypeLib", GuidToString(libid)) == ERROR_SUCCESS &&
                  registry::WriteString(HKEY_CLASSES_ROOT, key + L"\\TypeLib", L"Version",
                                        version ? version : L"1.0") == ERROR_SUCCESS;
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

// Deletes the entry only while its TypeLib default still names libid. If another library has
// registered the interface since, the entry stays, and the call still returns S_OK.
HRESULT UnregisterInterface(REFIID iid, REFGUID libid) {
  const std::wstring key = L"Interface\\" + GuidToString(iid);
  std::wstring owner;
  if (registry::ReadString(HKEY_CLASSES_ROOT, key + L"\\TypeLib", L"", &owner) && owner == GuidToString(libid)) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  }
  return S_OK;
}

// Writes two keys: one under the id that holds the name and, when file_name is given, one under
// the executable's name that leads back to the id. UnregisterAppId needs the same file_name to
// remove both.
HRESULT RegisterAppId(REFGUID appid, const wchar_t* name, const wchar_t* file_name) {
  const std::wstring id = GuidToString(appid);
  const bool ok = SetDefault(L"AppID\\" + id, name ? name : L"") == ERROR_SUCCESS &&
                  (file_name == nullptr ||
                   registry::WriteString(HKEY_CLASSES_ROOT, std::wstring(L"AppID\\") + file_name, L"AppID", id) ==
                       ERROR_SUCCESS);
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterAppId(REFGUID appid, const wchar_t* file_name) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"AppID\\" + GuidToString(appid)).c_str());
  if (file_name != nullptr) RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"AppID\\") + file_name).c_str());
  return S_OK;
}

void AddBuiltinClass(const BuiltinClass& builtin) {
  std::lock_guard<std::mutex> lock(BuiltinMutex());
  // A class id stands in the table once: adding it again replaces the entry, so the latest creator
  // is the one used.
  for (BuiltinClass& b : Builtins()) {
    if (b.registration.clsid == builtin.registration.clsid) {
      b = builtin;
      return;
    }
  }
  Builtins().push_back(builtin);
}

HRESULT RegisterBuiltinClasses() {
  std::vector<ClassRegistration> regs;
  {
    // Copies the registrations under the lock, so that the registry writes happen without it.
    std::lock_guard<std::mutex> lock(BuiltinMutex());
    for (const BuiltinClass& b : Builtins()) regs.push_back(b.registration);
  }
  // CoGetClassObject compares a class's registered path with PlatformPath to tell built-in
  // classes, so both have to come from the same function.
  return RegisterClasses(PlatformPath(), regs);
}

// Loads the library and runs its own DllRegisterServer or DllUnregisterServer, whose result is
// passed on. A library that cannot be loaded gives CO_E_DLLNOTFOUND, one without the entry point
// CO_E_ERRORINDLL.
HRESULT RegisterServerLibrary(const std::string& path, bool unregister) {
  void* handle = LoadLibrary(path);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<DllRegisterServerFunction>(
      dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  if (fn == nullptr) return CO_E_ERRORINDLL;
  return fn();
}

// Looks the class up in the caller's table, not among the built-in classes. The output is nulled
// first, so an unknown class leaves the caller with null and CLASS_E_CLASSNOTAVAILABLE.
HRESULT ModuleGetClassObject(std::span<const ModuleClass> classes, REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ModuleClass& c : classes) {
    if (c.registration.clsid != clsid) continue;
    ClassFactory* factory = ClassFactory::Create(c.create);
    if (factory == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The address decides which library gets registered, so it must lie in the module that implements
// the classes.
HRESULT ModuleRegister(std::span<const ModuleClass> classes, const void* address_in_module) {
  std::vector<ClassRegistration> regs;
  for (const ModuleClass& c : classes) regs.push_back(c.registration);
  return RegisterClasses(ModulePathOf(address_in_module), regs);
}

HRESULT ModuleUnregister(std::span<const ModuleClass> classes) {
  std::vector<ClassRegistration> regs;
  for (const ModuleClass& c : classes) regs.push_back(c.registration);
  return UnregisterClasses(regs);
}

}  // namespace platform::com

using platform::com::Apartment;

// A single-threaded apartment is served by its thread's message loop: entering
// one creates the thread's queue, so that calls and window messages posted to
// it before its loop runs are kept; leaving it drops the calls still queued.
HRESULT CoInitializeEx(void*, DWORD coinit) {
  auto& state = platform::com::t_apartment;
  const Apartment wanted =
      (coinit & COINIT_APARTMENTTHREADED) ? Apartment::kSingleThreaded : Apartment::kMultithreaded;
  // A thread cannot change its apartment kind while a call is outstanding. The refused call is not
  // counted, so it must not be matched by a CoUninitialize.
  if (state.count > 0 && state.kind != wanted) return RPC_E_CHANGED_MODE;
  state.kind = wanted;
  // S_FALSE is a success and counts: after two calls, returning S_OK and S_FALSE, count is 2 and
  // it takes two CoUninitialize calls to leave.
  if (state.count++ > 0) return S_FALSE;
  if (wanted == Apartment::kSingleThreaded) platform::EnsureMessageQueue();
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  auto& state = platform::com::t_apartment;
  // A surplus call does nothing, which keeps count from going below zero.
  if (state.count == 0) return;
  if (--state.count > 0) return;
  // Read before kind is reset, since only a single-threaded apartment has posted calls to drop.
  const bool was_sta = state.kind == Apartment::kSingleThreaded;
  state.kind = Apartment::kNone;
  if (was_sta) platform::DiscardPostedCalls();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Only in-process servers can be created here; a context without either in-process flag fails
  // before the registry is read.
  if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) return REGDB_E_CLASSNOTREG;
  const std::string narrow = platform::com::ServerPath(clsid);
  if (narrow.empty()) return REGDB_E_CLASSNOTREG;
  // Built-in classes come from the table, because their registered path is this very library.
  if (narrow == platform::com::PlatformPath()) return platform::com::BuiltinClassObject(clsid, iid, object);
  void* handle = platform::com::LoadLibrary(narrow);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
  if (get == nullptr) return CO_E_ERRORINDLL;
  return get(clsid, iid, object);
}

// Gets the class factory, has it make the object and releases it again. The new object holds its
// own references, so it outlives the factory pointer.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  factory->Release();
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (progid == nullptr || clsid == nullptr) return E_INVALIDARG;
  const auto stamp = platform::registry::CurrentChangeStamp();
  auto& cache = platform::com::t_progids;
  auto it = cache.find(progid);
  // A failed lookup is cached with its error as well; once the registry stamp differs, the name is
  // looked up again. On failure *clsid keeps the caller's value.
  if (it == cache.end() || !(it->second.stamp == stamp)) {
    platform::com::CachedClsid entry{stamp, S_OK, GUID_NULL};
    entry.hr = platform::com::LookUpProgId(progid, &entry.clsid);
    it = cache.insert_or_assign(progid, entry).first;
  }
  if (SUCCEEDED(it->second.hr)) *clsid = it->second.clsid;
  return it->second.hr;
}

// malloc(0) may return null, which callers would take for a lack of memory, so a size of zero
// allocates one byte.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

// The caller owns the returned text and frees it with CoTaskMemFree. *progid is null on the
// failures that follow the argument check, including a class registered without a ProgID.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
  if (progid == nullptr) return E_INVALIDARG;
  *progid = nullptr;
  std::wstring text;
  if (!platform::registry::ReadString(HKEY_CLASSES_ROOT, platform::com::ClsidKey(clsid) + L"\\ProgID", L"", &text)) {
    return REGDB_E_CLASSNOTREG;
  }
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (out == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  *progid = out;
  return S_OK;
}

// There is nothing to start: CoGetClassObject serves in-process classes only, so a non-null object
// counts as running.
HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }
