// HashKit's in-process server: its class table and type library.
#include "com/module.h"

#include "hashkit/ks_secure_hash.h"

namespace {

// The first name carries the version .1 and the second does not; after registration, CurVer under
// the second leads to the first.
const platform::com::ModuleClass kClasses[] = {
    {{CLSID_KSSecureHash, HASHKIT_PROGID_KSSECUREHASH L".1", HASHKIT_PROGID_KSSECUREHASH, L"KSSecureHash Class",
      L"Apartment"},
     &platform::com::CreateComInstance<CKSSecureHash>},
};

HRESULT RegisterTypeLib() {
  // The address of this function lies inside this library, so the path found is the library's and
  // not that of the program that loaded it.
  return platform::com::RegisterTypeLibrary(
      platform::com::ModulePathOf(reinterpret_cast<const void*>(&RegisterTypeLib)), LIBID_HASHKITLib,
      L"Quaventa Password Encryption Library Version 1.0", L"1.0");
}

HRESULT UnregisterTypeLib() { return platform::com::UnregisterTypeLibrary(LIBID_HASHKITLib); }

}  // namespace

CTI_COM_SERVER_WITH(kClasses, RegisterTypeLib, UnregisterTypeLib)
