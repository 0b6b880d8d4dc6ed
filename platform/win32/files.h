// Current directory and the user's folders.
#pragma once

#include <string>

#include "com/types.h"

constexpr DWORD MAX_PATH = 260;

// Writes the current directory into buffer (size in characters with the
// terminator) and returns its length; when the buffer is too small, returns
// the size needed with the terminator.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);

namespace platform {
std::wstring CurrentDirectory();
// The absolute path of the running program.
std::wstring ProgramPath();
// The per-user application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::wstring AppDataDirectory();
// The user's runtime folder for lock files: $XDG_RUNTIME_DIR, else a private
// folder under /tmp.
std::wstring RuntimeDirectory();
// Creates the folder and its parents; true when it exists afterwards.
bool CreateDirectories(const std::wstring& path);
}  // namespace platform
