// Registers in-process servers into the registry of the current user:
//   cti-regsvr [-u] [--platform] library.so...
// --platform registers (or with -u removes) libplatform's own classes.
#include <cstdio>
#include <cstring>

#include "com/creation.h"
#include "registry/registry.h"

int main(int argc, char** argv) {
  bool unregister = false;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0) {
      unregister = true;
      continue;
    }
    HRESULT hr;
    if (std::strcmp(argv[i], "--platform") == 0) {
      hr = unregister ? E_NOTIMPL : platform::com::RegisterBuiltinClasses();
    } else {
      hr = platform::com::RegisterServerLibrary(argv[i], unregister);
    }
    if (FAILED(hr)) {
      std::fprintf(stderr, "%s: %s failed: 0x%08X\n", argv[i], unregister ? "unregistration" : "registration",
                   static_cast<unsigned>(hr));
      ++failures;
    } else {
      std::printf("%s: %s in %s\n", argv[i], unregister ? "unregistered" : "registered",
                  platform::registry::DatabasePath().c_str());
    }
  }
  if (argc < 2) std::fprintf(stderr, "usage: cti-regsvr [-u] [--platform] library.so...\n");
  return failures == 0 && argc >= 2 ? 0 : 1;
}
