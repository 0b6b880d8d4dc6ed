// The shell of every COM method of this layer: runs the plain operation and
// turns what it throws into an HRESULT with error information. Internal to
// platform/msxml.
#pragma once

#include <new>
#include <string>

#include "com/support.h"

namespace platform::msxml {

template <class Operation>
HRESULT Shell(Operation&& operation) {
  try {
    return operation();
  } catch (const com::ComError& e) {
    return e.Description().empty() ? e.Error() : com::ReportError(e.Description(), e.Error());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Hands out a copy of text as a new BSTR.
inline HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace platform::msxml
