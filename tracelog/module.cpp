// TraceLog's in-process server: its class table and type library.
#include "com/module.h"

#include "tracelog/qv_log_data.h"
#include "tracelog/qv_logger.h"

namespace {

using platform::com::CreateComInstance;

// The ".1" is joined to the ProgID by literal concatenation, so the ProgID macros must expand to
// wide string literals.
const platform::com::ModuleClass kClasses[] = {
    {{CLSID_QVLogData, TRACELOG_PROGID_QVLOGDATA L".1", TRACELOG_PROGID_QVLOGDATA, L"QVLogData Class", L"Apartment"},
     &CreateComInstance<CQVLogData>},
    {{CLSID_QVLogger, TRACELOG_PROGID_QVLOGGER L".1", TRACELOG_PROGID_QVLOGGER, L"QVLogger Class", L"Apartment"},
     &CreateComInstance<CQVLogger>},
};

// The function passes its own address to identify the module that contains this code, which need
// not be the executable of the process.
HRESULT RegisterTypeLib() {
  return platform::com::RegisterTypeLibrary(
      platform::com::ModulePathOf(reinterpret_cast<const void*>(&RegisterTypeLib)), LIBID_TRACELOGLib,
      L"Quaventa Logging Utility Version 1.0", L"1.0");
}

HRESULT UnregisterTypeLib() { return platform::com::UnregisterTypeLibrary(LIBID_TRACELOGLib); }

}  // namespace

CTI_COM_SERVER_WITH(kClasses, RegisterTypeLib, UnregisterTypeLib)
