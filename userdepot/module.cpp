// UserDepot's in-process server: its class table and type library.
#include "com/module.h"

#include "userdepot/qv_client_info_store.h"
#include "userdepot/qv_contact.h"
#include "userdepot/qv_contacts.h"
#include "userdepot/qv_local_user_info.h"
#include "userdepot/qv_outlook.h"

namespace {

// Each entry pairs a class's registration data (class id, versioned and version-independent
// ProgID, description, threading model) with the function that creates it. The ".1" is joined on
// by literal concatenation, so the ProgID macros must be wide string literals. Code in this module
// also creates classes through COM: ContactsFolder uses the store's ProgID and COutlookReader the
// class id of QVContacts, so those identifiers must stay in step with this table.
const platform::com::ModuleClass kClasses[] = {
    {{CLSID_QVClientInfoStore, USERDEPOT_PROGID_QVCLIENTINFOSTORE L".1", USERDEPOT_PROGID_QVCLIENTINFOSTORE,
      L"QVClientInfoStore Class", L"Apartment"},
     &platform::com::CreateComInstance<CQVClientInfoStore>},
    {{CLSID_QVContact, USERDEPOT_PROGID_QVCONTACT L".1", USERDEPOT_PROGID_QVCONTACT, L"QVContact Class", L"Apartment"},
     &platform::com::CreateComInstance<CQVContact>},
    {{CLSID_QVContacts, USERDEPOT_PROGID_QVCONTACTS L".1", USERDEPOT_PROGID_QVCONTACTS, L"QVContacts Class",
      L"Apartment"},
     &platform::com::CreateComInstance<CQVContacts>},
    {{CLSID_QVOutlook, USERDEPOT_PROGID_QVOUTLOOK L".1", USERDEPOT_PROGID_QVOUTLOOK, L"QVOutlook Class", L"Apartment"},
     &platform::com::CreateComInstance<CQVOutlook>},
    {{CLSID_QVLocalUserInfo, USERDEPOT_PROGID_QVLOCALUSERINFO L".1", USERDEPOT_PROGID_QVLOCALUSERINFO,
      L"QVLocalUserInfo Class", L"Apartment"},
     &platform::com::CreateComInstance<CQVLocalUserInfo>},
};

// The function's own address identifies the module that contains it, so the path is that of this
// server and not of the process that loaded it.
HRESULT RegisterTypeLib() {
  return platform::com::RegisterTypeLibrary(
      platform::com::ModulePathOf(reinterpret_cast<const void*>(&RegisterTypeLib)), LIBID_USERDEPOTLib,
      L"Quaventa Information Store Library 1.0", L"1.0");
}

HRESULT UnregisterTypeLib() { return platform::com::UnregisterTypeLibrary(LIBID_USERDEPOTLib); }

}  // namespace

CTI_COM_SERVER_WITH(kClasses, RegisterTypeLib, UnregisterTypeLib)
