// Apartments, class creation by CLSID and ProgID through registered shared
// libraries, and the registration of classes.
#pragma once

#include <span>
#include <string>

#include "com/unknown.h"

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_SERVER = 0x15,
  CLSCTX_ALL = 0x17,
};

enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
};

// Marks the calling thread as a member of a single-threaded or the
// multithreaded apartment: S_OK the first time, S_FALSE when already in the
// same kind, RPC_E_CHANGED_MODE when in the other kind. A single-threaded
// apartment's thread has its message queue from then on; its message loop
// serves the window messages and calls posted to it.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);
// Allocates the ProgID with the platform's string allocator; free with CoTaskMemFree.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);
// Puts a created object into its running state; nothing to do for in-process objects.
HRESULT OleRun(IUnknown* object);
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* block);

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllRegisterServerFunction = HRESULT (*)();

namespace platform::com {

enum class Apartment { kNone, kSingleThreaded, kMultithreaded };
// The apartment kind of the calling thread.
Apartment CurrentApartment();

// What one class writes into the registry.
struct ClassRegistration {
  CLSID clsid;
  const wchar_t* progid;                 // versioned, e.g. L"TraceLog.QVLogger.1"; may be null
  const wchar_t* version_independent;    // e.g. L"TraceLog.QVLogger"; may be null
  const wchar_t* description;            // friendly name, e.g. L"QVLogger Class"
  const wchar_t* threading_model;        // L"Apartment", L"Free", L"Both"
  bool programmable = false;             // writes the "Programmable" key
};

// Writes HKCR\CLSID\{clsid} (description, InprocServer32 = library path with
// its ThreadingModel, ProgID, VersionIndependentProgID), HKCR\<progid>\CLSID
// and HKCR\<version independent>\CLSID and \CurVer.
HRESULT RegisterClasses(const std::string& library_path, std::span<const ClassRegistration> classes);
HRESULT UnregisterClasses(std::span<const ClassRegistration> classes);

// The path of the shared object that holds the given address.
std::string ModulePathOf(const void* address_in_module);

// Registers a type library's id, name and version under HKCR\TypeLib.
HRESULT RegisterTypeLibrary(const std::string& library_path, REFGUID libid, const wchar_t* help_string,
                            const wchar_t* version);
HRESULT UnregisterTypeLibrary(REFGUID libid);

// Registers an interface that a type library declares under HKCR\Interface
// (name, the dispatch proxy, the type library and its version). Removing it
// leaves an entry that another type library has registered since.
HRESULT RegisterInterface(REFIID iid, const wchar_t* name, REFGUID libid, const wchar_t* version);
HRESULT UnregisterInterface(REFIID iid, REFGUID libid);

// Registers a program's AppID: HKCR\AppID\{appid} named `name`, and
// HKCR\AppID\<file_name> pointing to it.
HRESULT RegisterAppId(REFGUID appid, const wchar_t* name, const wchar_t* file_name);
HRESULT UnregisterAppId(REFGUID appid, const wchar_t* file_name);

// A class served by libplatform itself (DOM documents, stand-ins of outside
// libraries). Such classes are registered in the registry like any other and
// so can be made impossible to create by removing their keys.
struct BuiltinClass {
  ClassRegistration registration;
  HRESULT (*create)(REFIID iid, void** object);
};
// Adds a class to libplatform's own table (called by the layers at start-up).
void AddBuiltinClass(const BuiltinClass& builtin);
// Registers every built-in class with libplatform's own path.
HRESULT RegisterBuiltinClasses();

// Registers the in-process server at path by calling its DllRegisterServer.
HRESULT RegisterServerLibrary(const std::string& path, bool unregister = false);

}  // namespace platform::com
