// QVProtocol, the protocol of a telephony message.
//
// The enumeration belongs to the execution-server message library, whose
// header declares it; the provisioning library uses the same values. The
// declaration below stands in only while that header is not in the tree.
#pragma once

#if __has_include("capmessages/capmessages.h")
#include "capmessages/capmessages.h"
#else
#include "com/types.h"

enum QVProtocol : LONG { proto_unknown = 0, proto_cap = 1, proto_oss = 2 };
#endif
