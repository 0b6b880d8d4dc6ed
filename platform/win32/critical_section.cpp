/*
 * Builds each critical section from a std::recursive_mutex constructed inside the struct's own
 * bytes, so InitializeCriticalSection must come before any other call and DeleteCriticalSection
 * after the last one.
 */
#include "win32/critical_section.h"

#include <mutex>
#include <new>

namespace {
// Stops the build on a library whose mutex would overrun the storage.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
std::recursive_mutex* Impl(CRITICAL_SECTION* s) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(s->storage));
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { new (section->storage) std::recursive_mutex(); }
void DeleteCriticalSection(CRITICAL_SECTION* section) { Impl(section)->~recursive_mutex(); }
void EnterCriticalSection(CRITICAL_SECTION* section) { Impl(section)->lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { Impl(section)->unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return Impl(section)->try_lock() ? TRUE : FALSE; }
