// The ProgIDs of the library's classes: "OssMessages." and the coclass name;
// the registered versioned one adds ".1".
#pragma once

#define OSS_PROGID(coclass) L"OssMessages." #coclass
#define OSS_VERSIONED_PROGID(coclass) OSS_PROGID(coclass) L".1"
