// A second process for the named-mutex tests:
//   mutex_probe NAME [hold]
// creates the named mutex, prints "created" or "exists" and exits with 0 or 1
// (2 on failure); with "hold" it keeps the mutex until its input ends.
#include <unistd.h>

#include <cstdio>

#include "text/wtext.h"
#include "win32/sync.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HANDLE m = CreateMutexW(nullptr, FALSE, platform::Utf8ToWide(argv[1]).c_str());
  if (m == nullptr) return 2;
  const bool existed = GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS);
  std::printf("%s\n", existed ? "exists" : "created");
  std::fflush(stdout);
  if (argc > 2) {
    char c;
    while (read(0, &c, 1) > 0) {
    }
  }
  CloseHandle(m);
  return existed ? 1 : 0;
}
