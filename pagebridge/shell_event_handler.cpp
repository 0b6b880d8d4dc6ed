#include "pagebridge/shell_event_handler.h"

#include "com/creation.h"

namespace {

// The shell's collection of browser windows and its interface.
constexpr CLSID kClsidShellWindows = MakeGuid("9BA05972-F6A8-11CF-A442-00A0C90A8F39");
constexpr IID kIidShellWindows = MakeGuid("85CB6900-4D95-11CF-960C-0080C7F4EE85");

}  // namespace

CShellEventHandler::CShellEventHandler() : main_thread_id_(GetCurrentThreadId()) {
  worker_thread_ = CreateThread(nullptr, 0, &WorkerThreadProc, this, 0, &worker_thread_id_);
  // Without the collection the watcher works with no browsers.
  IUnknown* windows = nullptr;
  if (SUCCEEDED(CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_ALL, kIidShellWindows,
                                 reinterpret_cast<void**>(&windows)))) {
    shell_windows_.Attach(windows);
    if (FAILED(OleRun(windows))) shell_windows_ = nullptr;
  }
  // The browser windows are added and their events connected here.
}

CShellEventHandler::~CShellEventHandler() {
  // The module stops the worker before it deletes the watcher; a watcher
  // deleted otherwise still does not leave the worker running on it.
  if (worker_thread_ != nullptr && WaitForSingleObject(worker_thread_, 0) == WAIT_TIMEOUT) {
    PostSignal(worker_thread_id_, kMsgEndWorker);
    WaitForSingleObject(worker_thread_, INFINITE);
  }
  CloseHandle(worker_thread_);
  CScopedLock lock(&lock_);
  deskkit_session_ = nullptr;  // the worker has released it already
  xslt_template_ = nullptr;
}

std::wstring CShellEventHandler::GetInstanceUrl() {
  CScopedLock lock(&lock_);
  return instance_url_;
}

std::wstring CShellEventHandler::GetSessionId() {
  CScopedLock lock(&lock_);
  return session_id_;
}

SharedText CShellEventHandler::GetHtml() {
  CScopedLock lock(&lock_);
  return current_html_;
}

DWORD WINAPI CShellEventHandler::WorkerThreadProc(LPVOID watcher) {
  auto* self = static_cast<CShellEventHandler*>(watcher);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  self->RunWorkerLoop();
  self->ReleaseWorkerObjects();
  CoUninitialize();
  // Messages still queued are dropped: the end of the thread frees them.
  return 0;
}

void CShellEventHandler::RunWorkerLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    if (msg.hwnd != nullptr) {
      DispatchMessageW(&msg);
      continue;
    }
    switch (msg.message) {
      case kMsgUpdateSid: {
        auto request = TakeLParam<CUpdateSidRequest>(msg);
        if (request) UpdateSid(request->instance_url, request->session_id);
        break;
      }
      case kMsgAdapterCommand: {
        auto command = TakeLParam<CAdapterCommand>(msg);
        if (!command) break;
        if (command->id == L"RESTART") {
          Restart();
        } else {
          SendAdapterCommand(command->id, command->params);
        }
        break;
      }
      case kMsgEndWorker:
        ExitAdapter();
        return;
      default:
        DispatchMessageW(&msg);
        break;
    }
  }
}

void CShellEventHandler::ReleaseWorkerObjects() {
  CScopedLock lock(&lock_);
  deskkit_session_ = nullptr;
}
