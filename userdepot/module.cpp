// UserDepot's in-process server: its class table and type library.
#include "com/module.h"

#include "userdepot/qv_client_info_store.h"

namespace {

const platform::com::ModuleClass kClasses[] = {
    {{CLSID_QVClientInfoStore, USERDEPOT_PROGID_QVCLIENTINFOSTORE L".1", USERDEPOT_PROGID_QVCLIENTINFOSTORE,
      L"QVClientInfoStore Class", L"Apartment"},
     &platform::com::CreateComInstance<CQVClientInfoStore>},
};

HRESULT RegisterTypeLib() {
  return platform::com::RegisterTypeLibrary(
      platform::com::ModulePathOf(reinterpret_cast<const void*>(&RegisterTypeLib)), LIBID_USERDEPOTLib,
      L"Quaventa Information Store Library 1.0", L"1.0");
}

HRESULT UnregisterTypeLib() { return platform::com::UnregisterTypeLibrary(LIBID_USERDEPOTLib); }

}  // namespace

CTI_COM_SERVER_WITH(kClasses, RegisterTypeLib, UnregisterTypeLib)
