/*
 * Brings up a thread and a hidden window in the constructor and takes them down in the destructor.
 * The two are independent, so one that fails is logged while the other still works. On the way
 * down the window goes first, then the exit message is posted, and the wait on the thread handle
 * comes last.
 */
#include "callpane/framework/datagate_worker.h"

#include "callpane/framework/datagate.h"
#include "callpane/framework/logger.h"
#include "com/guid.h"

namespace cti::datagate {

CDatagateWorker::CDatagateWorker(const wchar_t* class_prefix, WNDPROC window_proc, LPTHREAD_START_ROUTINE thread_proc,
                                 CCTIDatagate* datagate, UINT exit_message, const WorkerFailureTexts& texts)
    : exit_message_(exit_message) {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) {
    LogString(1, texts.no_guid, L"");
  } else {
    class_name_ = class_prefix + GuidToString(guid);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name_.c_str();
    // A failed registration is not tested here, because window creation then fails too and is
    // logged below. The flag tells DestroyHiddenWindow whether there is a class to unregister.
    class_registered_ = RegisterClassExW(&window_class) != 0;
    window_ = CreateWindowExW(0, class_name_.c_str(), class_name_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              window_class.hInstance, nullptr);
    if (window_ == nullptr || !IsWindow(window_)) {
      window_ = nullptr;
      LogString(1, texts.no_window, L"");
    }
  }

  auto start = std::make_unique<WorkerStart>();
  start->datagate = datagate;
  if (datagate != nullptr) {
    start->instance_url = datagate->GetInstanceUrl();
    start->session_id = datagate->GetSessionId();
  }
  // start keeps the record until the thread exists, so that a failed CreateThread frees it on
  // return.
  thread_ = CreateThread(nullptr, 0, thread_proc, start.get(), 0, &thread_id_);
  if (thread_ == nullptr) {
    thread_id_ = 0;
    LogString(1, texts.no_thread, L"");
    return;
  }
  start.release();  // the thread's now
}

CDatagateWorker::~CDatagateWorker() {
  DestroyHiddenWindow();
  // After an earlier Stop the thread id is 0 and this does nothing; the handle is kept apart from
  // the id, so the wait still happens.
  Stop();
  if (thread_ == nullptr) return;
  // No time-out: a worker still running would use the session and the caches
  // of a datagate that is gone. It never waits for this thread, and every
  // CRM call has the session's own time-outs.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

bool CDatagateWorker::Stop() {
  if (thread_id_ == 0) return false;
  PostThreadMessageW(thread_id_, exit_message_, 0, 0);
  thread_id_ = 0;
  return true;
}

void CDatagateWorker::DestroyHiddenWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  // A class can be unregistered only once its windows are gone, hence after DestroyWindow.
  if (class_registered_) UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
  class_registered_ = false;
}

}  // namespace cti::datagate
