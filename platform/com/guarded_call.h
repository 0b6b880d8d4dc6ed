// The body of a COM method behind its boundary: an exception raised by the
// plain class below becomes the method's HRESULT, with the thread's error
// information set to its text, so that nothing thrown leaves the method.
//
//   HRESULT CFoo::Bar(BSTR text) {
//     return GuardedCall([&] { foo_.Bar(text); return S_OK; });
//   }
#pragma once

#include <exception>
#include <new>

#include "com/errorinfo.h"
#include "com/support.h"
#include "text/wtext.h"

namespace platform::com {

template <class Body>
HRESULT GuardedCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const ComError& e) {
    return ReportError(e.Description(), e.Error());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return ReportError(Utf8ToWide(e.what()), E_FAIL);
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace platform::com
