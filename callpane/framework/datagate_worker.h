// What the CRM data access's save and search workers share: a worker thread
// with a DeskKit session of its own and a message queue of requests, and a
// hidden window on the adapter's thread through which the results come back.
//
// Every request and reply is a heap record posted with a deleter: the
// receiver that gets it owns and frees it; one that is never got (the worker
// ended, the window was destroyed) is freed by the platform; one whose post
// fails stays with the sender, which frees it.
#pragma once

#include <memory>
#include <string>

#include "win32/threads.h"
#include "win32/window.h"

class CCTIDatagate;

namespace cti::datagate {

// What a worker thread starts with: the datagate, and its instance address
// and session id at that moment, copied on the adapter's thread so that the
// worker never reads the datagate's own texts while that thread changes them.
struct WorkerStart {
  CCTIDatagate* datagate = nullptr;
  std::wstring instance_url;
  std::wstring session_id;
};

// The texts that a worker logs at level 1 when a part of it cannot be made.
struct WorkerFailureTexts {
  const wchar_t* no_guid;
  const wchar_t* no_window;
  const wchar_t* no_thread;
};

// A worker thread and the hidden window of its results. Made and destroyed
// on the adapter's thread.
class CDatagateWorker {
 public:
  // Registers a window class "<class_prefix>{GUID}" with window_proc and
  // makes a hidden window of it, then starts the thread (thread_proc owns
  // the WorkerStart it is given). Each part that fails is logged and left
  // out. exit_message ends the thread's loop.
  CDatagateWorker(const wchar_t* class_prefix, WNDPROC window_proc, LPTHREAD_START_ROUTINE thread_proc,
                  CCTIDatagate* datagate, UINT exit_message, const WorkerFailureTexts& texts);
  // Destroys the window and stops the thread when that has not been done,
  // then waits until the thread has ended: nothing of the worker runs after
  // this (a request in progress finishes first).
  ~CDatagateWorker();
  CDatagateWorker(const CDatagateWorker&) = delete;
  CDatagateWorker& operator=(const CDatagateWorker&) = delete;

  // The worker's thread id, 0 when there is none (never made, or stopped).
  DWORD ThreadId() const { return thread_id_; }
  // The hidden window, null when there is none.
  HWND Window() const { return window_; }
  const std::wstring& ClassName() const { return class_name_; }
  // Posts the exit message behind the requests already queued and forgets
  // the thread id, so that nothing more is queued; false without a thread.
  bool Stop();
  // Destroys the window and unregisters its class; replies still queued for
  // it are freed, later ones are not posted.
  void DestroyHiddenWindow();

 private:
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
  std::wstring class_name_;
  bool class_registered_ = false;
  HANDLE thread_ = nullptr;
  const UINT exit_message_;
};

template <class T>
void DeletePayload(UINT, WPARAM, LPARAM lparam) {
  delete reinterpret_cast<T*>(lparam);
}

// Posts the record to the thread; the record goes with the message, or is
// freed here when the post fails. False when it failed.
template <class T>
bool PostToThread(DWORD thread_id, UINT message, std::unique_ptr<T> payload) {
  if (thread_id == 0) return false;
  if (!platform::PostThreadMessageWithPayload(thread_id, message, 0, reinterpret_cast<LPARAM>(payload.get()),
                                              &DeletePayload<T>)) {
    return false;
  }
  payload.release();
  return true;
}

// Posts the record to the window when it still exists; as PostToThread.
template <class T>
bool PostToWindow(HWND window, UINT message, std::unique_ptr<T> payload) {
  if (window == nullptr || !IsWindow(window)) return false;
  if (!platform::PostMessageWithPayload(window, message, 0, reinterpret_cast<LPARAM>(payload.get()),
                                        &DeletePayload<T>)) {
    return false;
  }
  payload.release();
  return true;
}

// The record that a message got by its receiver carries (null without one).
template <class T>
std::unique_ptr<T> TakePayload(LPARAM lparam) {
  return std::unique_ptr<T>(reinterpret_cast<T*>(lparam));
}

}  // namespace cti::datagate
