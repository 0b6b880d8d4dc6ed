// CShellEventHandler: the browser-window watcher, owner of the worker thread
// and of what the two threads share (the CRM session ids, the softphone texts,
// the stylesheet and the CRM desktop session), under its re-entrant lock.
//
// The worker thread is a multithreaded apartment: it handles the CRM session,
// the stylesheet and the adapter, and only posts to the main thread. The
// operations of the browser windows, the CRM session, the adapter link and
// the page rendering are virtual: each is the place where that piece of the
// page host slots in.
#pragma once

#include <string>

#include "callpane/framework/cti_types.h"
#include "callpane/framework/lockable.h"
#include "com/support.h"
#include "deskkit/deskkit.h"
#include "msxml/msxml.h"
#include "pagebridge/thread_messages.h"
#include "win32/threads.h"

// The current softphone HTML until the first softphone arrives.
inline constexpr wchar_t kWaitingHtml[] =
    L"<div class=\"ctiSoftphone linedetail waiting\"><img src=\"/img/cti_loading.gif\"></div>";

class CShellEventHandler {
 public:
  // Starts the worker thread on the calling (main) thread's behalf.
  CShellEventHandler();
  virtual ~CShellEventHandler();
  CShellEventHandler(const CShellEventHandler&) = delete;
  CShellEventHandler& operator=(const CShellEventHandler&) = delete;

  DWORD GetMainThreadId() const { return main_thread_id_; }
  DWORD GetWorkerThreadId() const { return worker_thread_id_; }
  HANDLE GetWorkerThread() const { return worker_thread_; }
  std::wstring GetInstanceUrl();
  std::wstring GetSessionId();
  // A new reference to the current softphone HTML.
  SharedText GetHtml();

  // Main thread, browser windows: drops the windows the shell no longer lists.
  virtual void RemoveRevokedBrowsers() {}
  // Writes the current softphone HTML into every softphone area.
  virtual void UpdateAllBrowsers() {}
  // Any thread, the page rendering: a new softphone document (empty: clears
  // the document and the HTML).
  virtual void OnUIRefresh(const SharedText& /*document*/) {}
  // Main thread: shows an HTML block (an error or the waiting image).
  virtual void ShowErrorHtml(const SharedText& /*block*/) {}

  // Worker thread, the CRM session: a page reported its instance and session.
  virtual void UpdateSid(const std::wstring& /*instance_url*/, const std::wstring& /*session_id*/) {}
  // The page's "RESTART": log the user out and in again.
  virtual void Restart() {}
  // Worker thread, the adapter link: one command for the adapter.
  virtual void SendAdapterCommand(const std::wstring& /*id*/, const CTIStringMap& /*params*/) {}
  // Sends "EXIT" to the adapter and releases it.
  virtual void ExitAdapter() {}

  static DWORD WINAPI WorkerThreadProc(LPVOID watcher);

 protected:
  // Handles the worker's messages until its end, a quit or a failure.
  void RunWorkerLoop();
  // What the worker made in its apartment is released there, before the
  // worker leaves it.
  void ReleaseWorkerObjects();

  CCriticalSection lock_;
  platform::com::ComPtr<IUnknown> shell_windows_;  // the ShellWindows collection, or null
  HANDLE worker_thread_ = nullptr;
  const DWORD main_thread_id_;
  DWORD worker_thread_id_ = 0;
  std::wstring session_id_;
  std::wstring instance_url_;
  std::wstring user_id_;
  SharedText last_document_;
  SharedText current_html_{kWaitingHtml};
  bool timer_ = false;
  platform::com::ComPtr<IXSLTemplate> xslt_template_;
  // The CRM desktop session, made and used by the worker only.
  platform::com::ComPtr<ICirlaSession> deskkit_session_;
};
