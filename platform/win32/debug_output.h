// Debugger output. Without a debugger here, the text goes to standard error
// when the environment variable CTI_DEBUG_OUTPUT is set (to anything but the
// empty text) and is dropped otherwise.
#pragma once

#include "com/types.h"

void OutputDebugStringA(LPCSTR text);
