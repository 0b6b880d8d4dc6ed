// BSTR: length-prefixed wide strings. A null BSTR is distinct from an empty one
// wherever a caller tells them apart; SysStringLen treats both as length 0.
#pragma once

#include "com/types.h"

BSTR SysAllocString(const OLECHAR* text);
// Copies len characters (text may be null: the characters are then zero).
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
void SysFreeString(BSTR bstr);
// Replaces *bstr with a copy of text; FALSE when out of memory.
BOOL SysReAllocString(BSTR* bstr, const OLECHAR* text);
UINT SysStringLen(BSTR bstr);
// Bytes of the stored characters (wide characters of this platform).
UINT SysStringByteLen(BSTR bstr);
