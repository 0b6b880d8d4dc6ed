// Per-thread error information: the description that travels with a failed
// HRESULT from a component to its caller.
#pragma once

#include <string>

#include "com/unknown.h"

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands out and clears the thread's error information (S_FALSE when none).
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

namespace platform::com {
// Sets the thread's error information to a description and returns hr, in the
// manner of the class library's error reporting.
HRESULT ReportError(const std::wstring& description, HRESULT hr, const std::wstring& source = L"");
// A new error-information object.
IErrorInfo* CreateErrorInfoObject(const std::wstring& description, const std::wstring& source);
}  // namespace platform::com
