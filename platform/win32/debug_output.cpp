/*
 * Passes text to standard error unchanged, with no newline added, when an environment variable
 * enables it.
 */
#include "win32/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool DebuggerAttached() {
  // Evaluated once, so later changes to the variable have no effect.
  static const bool attached = [] {
    const char* setting = std::getenv("CTI_DEBUG_OUTPUT");
    return setting != nullptr && *setting != 0;
  }();
  return attached;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr || !DebuggerAttached()) return;
  std::fputs(text, stderr);
}
