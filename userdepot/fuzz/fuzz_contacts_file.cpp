// Drives the contacts file's reader with arbitrary bytes. Whatever it
// accepts must be written again and read back as the same contacts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "com/support.h"
#include "testing/sandbox.h"
#include "userdepot/contacts_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The DOM class is registered in a sandbox of its own, as in the tests;
  // the corpus paths are relative to where the fuzzer was started.
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
  static platform::testing::Sandbox sandbox;
  return chdir(cwd) == 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CContacts contacts;
  try {
    contacts = ParseContacts(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::com::ComError&) {
    return 0;
  }
  try {
    if (ParseContacts(SerializeContacts(contacts)) != contacts) __builtin_trap();
  } catch (const platform::com::ComError&) {
    __builtin_trap();  // what was read can always be written
  }
  return 0;
}
