// The in-process server: the classes of OssMessages and their registration.
#include <new>

#include "com/module.h"
#include "ossmessages/oss_classes.h"
#include "ossmessages/progids.h"

namespace {

// A constructor that throws (the XML library could not be set up) makes no
// object; the error stays inside the server.
template <class T>
HRESULT Create(REFIID iid, void** object) {
  try {
    // The result passes through unchanged, so a refused interface id keeps its own error code.
    return platform::com::CreateComInstance<T>(iid, object);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the catch-all, which would otherwise report a lack of memory
    // as E_FAIL.
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// The argument is the coclass name without the leading C, which the macro adds itself: QVProvUsers
// gives CLSID_QVProvUsers, the text "QVProvUsers Class" and Create<CQVProvUsers>. The L literal in
// front makes the joined description wide, since # yields a narrow string.
#define OSS_CLASS(coclass)                                                                          \
  platform::com::ModuleClass {                                                                      \
    {CLSID_##coclass, OSS_VERSIONED_PROGID(coclass), OSS_PROGID(coclass), L"" #coclass " Class", L"Free"}, \
        &Create<C##coclass>                                                              \
  }

// The XML helper makes its objects with CoCreateInstance, so the classes that its Recognize
// function names must be listed here too.
const platform::com::ModuleClass kClasses[] = {
    OSS_CLASS(QVProvRequestAuthentication),
    OSS_CLASS(QVProvResponseAuthentication),
    OSS_CLASS(QVProvRequestLogin),
    OSS_CLASS(QVProvResponseLogin),
    OSS_CLASS(QVProvRequestLogout),
    OSS_CLASS(QVProvResponseLogout),
    OSS_CLASS(QVProvRequestGetUserCallLogs),
    OSS_CLASS(QVProvResponseGetUserCallLogs),
    OSS_CLASS(QVProvRequestGetUserList),
    OSS_CLASS(QVProvResponseGetUserList),
    OSS_CLASS(QVProvRequestGetUserPhoneList),
    OSS_CLASS(QVProvResponseGetUserPhoneList),
    OSS_CLASS(QVProvRequestAddUserPhoneList),
    OSS_CLASS(QVProvResponseAddUserPhoneList),
    OSS_CLASS(QVProvRequestDeleteUserPhoneList),
    OSS_CLASS(QVProvResponseDeleteUserPhoneList),
    OSS_CLASS(QVProvRequestGetUserService),
    OSS_CLASS(QVProvResponseGetUserService),
    OSS_CLASS(QVProvRequestModifyUserService),
    OSS_CLASS(QVProvResponseModifyUserService),
    OSS_CLASS(QVProvXMLHelper),
    OSS_CLASS(QVProvDNDService),
    OSS_CLASS(QVProvCFAService),
    OSS_CLASS(QVProvCFNAService),
    OSS_CLASS(QVProvCFBService),
    OSS_CLASS(QVProvROService),
    OSS_CLASS(QVProvUnimplementedService),
    OSS_CLASS(QVProvUserServices),
    OSS_CLASS(QVProvCallLogItem),
    OSS_CLASS(QVProvCallLogItems),
    OSS_CLASS(QVProvUserInfo),
    OSS_CLASS(QVProvUsers),
    OSS_CLASS(QVPhoneListEntry),
    OSS_CLASS(QVPhoneListEntries),
};

#undef OSS_CLASS

// The function passes its own address, which lies inside this module, so the path is looked up for
// the library and not for the process that loaded it.
HRESULT RegisterTypeLibrary() {
  return platform::com::RegisterTypeLibrary(platform::com::ModulePathOf(reinterpret_cast<const void*>(&RegisterTypeLibrary)),
                                            LIBID_OSSMESSAGESLib, L"Quaventa Provisioning Data Library Version 1.0",
                                            L"1.0");
}

HRESULT UnregisterTypeLibrary() { return platform::com::UnregisterTypeLibrary(LIBID_OSSMESSAGESLib); }

}  // namespace

// The table and both functions have internal linkage, so this line must stay in the same source
// file, below them.
CTI_COM_SERVER_WITH(kClasses, RegisterTypeLibrary, UnregisterTypeLibrary)
