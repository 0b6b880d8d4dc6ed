// QVProtocol, the protocol of a telephony message.
//
// The enumeration belongs to the execution-server message library, whose
// type library declares it first; the provisioning library uses the same
// values. Until that library's header is part of this tree the enumeration
// is declared here, and this header then only includes that one.
#pragma once

enum QVProtocol {
  proto_unknown = 0,
  proto_cap = 1,
  proto_oss = 2,
};
