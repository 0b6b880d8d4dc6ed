// A CreateThread thread running a closure, joined (waited for) on destruction.
#pragma once

#include <functional>
#include <memory>

#include "win32/threads.h"

namespace platform::testing {

// Variables that the closure captures by reference must be declared before this object, so that
// they outlive the join in its destructor.
class TestThread {
 public:
  explicit TestThread(std::function<DWORD()> body) {
    // CreateThread passes a single pointer, so the closure moves to the heap. Run takes ownership
    // of it; it is deleted here only when no thread started.
    auto* f = new std::function<DWORD()>(std::move(body));
    handle_ = CreateThread(nullptr, 0, &Run, f, 0, &id_);
    if (handle_ == nullptr) delete f;
  }
  ~TestThread() {
    Join();
    CloseHandle(handle_);
  }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  DWORD id() const { return id_; }
  HANDLE handle() const { return handle_; }
  DWORD Join() {
    WaitForSingleObject(handle_, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(handle_, &code);
    return code;
  }

 private:
  static DWORD Run(LPVOID p) {
    std::unique_ptr<std::function<DWORD()>> f(static_cast<std::function<DWORD()>*>(p));
    return (*f)();
  }
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

}  // namespace platform::testing
