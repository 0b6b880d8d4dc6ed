// The calling thread's last-error code, set by the platform functions that
// report failure through a BOOL result (the cryptography layer, for example).
#pragma once

#include "com/types.h"

DWORD GetLastError();
void SetLastError(DWORD code);
