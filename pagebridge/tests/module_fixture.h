// A PageBridge module on a thread of its own (its "main thread"), whose
// watcher and module record every handler call, with the thread it ran on,
// in one journal. The places of the later page-host pieces are filled with
// recorders; hooks let a test make a handler block or do work.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pagebridge/page_bridge_module.h"
#include "shell/shell.h"
#include "win32/tests/test_thread.h"

namespace pagebridge_test {

struct Entry {
  std::wstring what;
  DWORD thread;
  std::wstring a;
  std::wstring b;
};

class Journal {
 public:
  void Add(std::wstring what, std::wstring a = L"", std::wstring b = L"") {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(Entry{std::move(what), GetCurrentThreadId(), std::move(a), std::move(b)});
    changed_.notify_all();
  }
  std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  // Blocks until an entry of that name exists, and returns it.
  Entry WaitFor(const std::wstring& what) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Entry* found = nullptr;
    changed_.wait(lock, [&] { return (found = Find(what)) != nullptr; });
    return *found;
  }
  bool Has(const std::wstring& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(what) != nullptr;
  }
  size_t Count(const std::wstring& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Entry& e : entries_) n += e.what == what;
    return n;
  }
  // The names in the order they were added, keeping only those listed.
  std::vector<std::wstring> Order(const std::vector<std::wstring>& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::wstring> out;
    for (const Entry& e : entries_) {
      for (const std::wstring& n : names) {
        if (e.what == n) out.push_back(n);
      }
    }
    return out;
  }

 private:
  const Entry* Find(const std::wstring& what) const {
    for (const Entry& e : entries_) {
      if (e.what == what) return &e;
    }
    return nullptr;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
};

// A manual-reset event that a hook waits on until the test opens it.
class Gate {
 public:
  Gate() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() { CloseHandle(event_); }
  void Open() { SetEvent(event_); }
  void Pass() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

struct Hooks {
  std::function<void(class RecordingWatcher&)> update_sid;
  std::function<void()> exit_adapter;
};

class RecordingWatcher : public CShellEventHandler {
 public:
  RecordingWatcher(Journal& journal, Hooks& hooks) : journal_(journal), hooks_(hooks) {}
  ~RecordingWatcher() override {
    journal_.Add(L"watcher deleted",
                 WaitForSingleObject(GetWorkerThread(), 0) == WAIT_OBJECT_0 ? L"worker ended" : L"worker running");
  }

  void RemoveRevokedBrowsers() override { journal_.Add(L"RemoveRevokedBrowsers"); }
  void UpdateAllBrowsers() override { journal_.Add(L"UpdateAllBrowsers"); }
  void OnUIRefresh(const SharedText& document) override { journal_.Add(L"OnUIRefresh", document.Text()); }
  void ShowErrorHtml(const SharedText& block) override { journal_.Add(L"ShowErrorHtml", block.Text()); }
  void UpdateSid(const std::wstring& instance_url, const std::wstring& session_id) override {
    journal_.Add(L"UpdateSid", instance_url, session_id);
    if (hooks_.update_sid) hooks_.update_sid(*this);
    journal_.Add(L"UpdateSid done");
  }
  void Restart() override { journal_.Add(L"Restart"); }
  void SendAdapterCommand(const std::wstring& id, const CTIStringMap& params) override {
    std::wstring text;
    for (const auto& [name, value] : params) text += name + L"=" + value + L";";
    journal_.Add(L"SendAdapterCommand", id, text);
  }
  void ExitAdapter() override {
    journal_.Add(L"ExitAdapter");
    if (hooks_.exit_adapter) hooks_.exit_adapter();
    journal_.Add(L"ExitAdapter done");
  }

  // What the CRM session piece will do: keep the session it made.
  void SetDeskKitSession(ICirlaSession* session) {
    CScopedLock lock(&lock_);
    deskkit_session_ = session;
  }

 private:
  Journal& journal_;
  Hooks& hooks_;
};

class RecordingModule : public CPageBridgeModule {
 public:
  RecordingModule(Journal& journal, Hooks& hooks) : journal_(journal), hooks_(hooks) {}
  void ShowPopupMenu() override { journal_.Add(L"ShowPopupMenu"); }
  void SetAdapterInfo(const std::wstring& name, const std::wstring& version) override {
    journal_.Add(L"SetAdapterInfo", name, version);
  }
  void OnTrayNotify(WPARAM, LPARAM lparam) override { journal_.Add(L"OnTrayNotify", std::to_wstring(lparam)); }

 protected:
  std::unique_ptr<CShellEventHandler> CreateWatcher() override {
    auto watcher = std::make_unique<RecordingWatcher>(journal_, hooks_);
    journal_.Add(L"watcher created", std::to_wstring(watcher->GetWorkerThreadId()));
    return watcher;
  }

 private:
  Journal& journal_;
  Hooks& hooks_;
};

// Runs a RecordingModule on its own thread from construction to the end of
// its loop.
class ModuleThread {
 public:
  explicit ModuleThread(Journal& journal, Hooks& hooks)
      : thread_([this, &journal, &hooks] {
          {
            RecordingModule module(journal, hooks);
            module_ = &module;
            first_instance_ = module.PreMessageLoop();
            ready_.Open();
            module.RunMessageLoop();
            journal.Add(L"loop ended");
            module_ = nullptr;
          }
          journal.Add(L"module ended");
          return 0u;
        }) {
    ready_.Pass();
  }

  DWORD id() const { return thread_.id(); }
  HANDLE handle() const { return thread_.handle(); }
  bool first_instance() const { return first_instance_; }
  void Join() { thread_.Join(); }
  // Until the loop ends, on the module's thread only (or while it is blocked).
  RecordingModule* module() const { return module_; }

 private:
  Gate ready_;
  std::atomic<RecordingModule*> module_{nullptr};
  bool first_instance_ = false;
  platform::testing::TestThread thread_;
};

// Waits until the module has started (its watcher exists) and returns the
// worker thread's id.
inline DWORD WaitForStart(Journal& journal) { return std::stoul(journal.WaitFor(L"watcher created").a); }

}  // namespace pagebridge_test
