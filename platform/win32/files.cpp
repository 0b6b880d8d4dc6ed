/*
 * Finds and changes directories through POSIX calls, converting between the callers' wide strings
 * and the UTF-8 paths used for the system. A failed lookup gives an empty string, and an unset or
 * relative XDG variable gives a fallback folder.
 */
#include "win32/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "text/wtext.h"

namespace platform {

std::wstring CurrentDirectory() {
  std::vector<char> buf(4096);
  // ERANGE means that the path did not fit, so the buffer doubles (4096, 8192, ...); other errors
  // end the search.
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return Utf8ToWide(buf.data());
}

std::wstring ProgramPath() {
  std::vector<char> buf(4096);
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return Utf8ToWide(std::string(buf.data(), static_cast<size_t>(n)));
}

std::wstring AppDataDirectory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') return Utf8ToWide(xdg);
  const char* home = std::getenv("HOME");
  return Utf8ToWide(std::string(home ? home : "/tmp") + "/.local/share");
}

std::wstring RuntimeDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/') return Utf8ToWide(xdg);
  const std::string dir = "/tmp/cti-runtime-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  return Utf8ToWide(dir);
}

bool CreateDirectories(const std::wstring& path) {
  const std::string narrow = WideToUtf8(path);
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b". mkdir also fails for
  // folders that exist, so its result is ignored and the final stat decides.
  for (size_t pos = narrow.find('/', 1);; pos = narrow.find('/', pos + 1)) {
    const std::string part = pos == std::string::npos ? narrow : narrow.substr(0, pos);
    if (!part.empty()) mkdir(part.c_str(), 0700);
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  return stat(narrow.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  const std::wstring dir = platform::CurrentDirectory();
  // For "/tmp" a size of 4 returns 5, the room needed; a size of 5 copies the path and returns 4.
  if (buffer == nullptr || size < dir.size() + 1) return static_cast<DWORD>(dir.size() + 1);
  std::wmemcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<DWORD>(dir.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  if (path == nullptr) return FALSE;
  return chdir(platform::WideToUtf8(path).c_str()) == 0 ? TRUE : FALSE;
}
