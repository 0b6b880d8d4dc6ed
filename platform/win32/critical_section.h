// Recursive critical sections.
#pragma once

#include "com/types.h"

// Raw room for a mutex built in place; a section in use must stay at its address, since a mutex
// cannot be copied.
struct CRITICAL_SECTION {
  alignas(8) unsigned char storage[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
