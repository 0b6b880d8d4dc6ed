// Internal to platform/win32: the state of threads, message queues, windows
// and kernel objects, shared by the files of this layer.
//
// One lock guards all of it. The code under the lock is small and never calls
// out (window procedures, payload deleters and posted calls run after it is
// released), and one lock keeps waits that mix objects, queues and the
// clock's deadlines simple: every change that a waiter may care about
// notifies the one condition variable.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/messages.h"
#include "win32/sync.h"
#include "win32/threads.h"
#include "win32/window.h"

namespace platform::win32_detail {

struct KernelObject {
  enum class Kind { kEvent, kMutex, kThread };
  explicit KernelObject(Kind k) : kind(k) {}
  virtual ~KernelObject() = default;
  // Whether a wait by thread tid would be satisfied now.
  virtual bool Signaled(DWORD tid) const = 0;
  // Takes the object for tid after a satisfied wait; true when the wait
  // reports WAIT_ABANDONED.
  virtual bool Acquire(DWORD tid) = 0;

  const Kind kind;
  std::wstring name;
};

struct EventObject final : KernelObject {
  EventObject(bool manual_reset, bool initially) : KernelObject(Kind::kEvent), manual(manual_reset), set(initially) {}
  bool Signaled(DWORD) const override { return set; }
  bool Acquire(DWORD) override {
    if (!manual) set = false;
    return false;
  }
  const bool manual;
  bool set;
};

struct MutexObject final : KernelObject, std::enable_shared_from_this<MutexObject> {
  MutexObject() : KernelObject(Kind::kMutex) {}
  ~MutexObject() override;
  bool Signaled(DWORD tid) const override { return owner == 0 || owner == tid; }
  bool Acquire(DWORD tid) override;
  DWORD owner = 0;
  unsigned count = 0;
  bool abandoned = false;
  int presence_fd = -1;  // lock file of a named mutex
};

struct ThreadObject final : KernelObject {
  explicit ThreadObject(DWORD thread_id) : KernelObject(Kind::kThread), id(thread_id) {}
  bool Signaled(DWORD) const override { return ended; }
  bool Acquire(DWORD) override { return false; }
  const DWORD id;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
};

struct QueuedMessage {
  MSG msg{};
  PayloadDeleter deleter = nullptr;
  std::function<void()>* call = nullptr;  // a posted call, owned while queued
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  uint64_t due;
  TIMERPROC proc;
};

struct MessageQueue {
  std::deque<QueuedMessage> posted;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  UINT_PTR next_thread_timer = 1;
  // Posted calls that GetMessage handed out and DispatchMessage has not run.
  std::set<std::function<void()>*> calls_out;
};

struct ThreadRecord {
  explicit ThreadRecord(DWORD thread_id) : id(thread_id) {}
  const DWORD id;
  std::unique_ptr<MessageQueue> queue;  // null before the first message call and after the end
  bool ended = false;
  std::vector<std::weak_ptr<MutexObject>> owned_mutexes;
};

struct WindowClassRecord {
  std::wstring name;
  WNDPROC proc;
  HINSTANCE instance;
  int windows = 0;
};

struct WindowRecord {
  HWND hwnd;
  DWORD owner;
  WNDPROC proc;
  std::wstring class_key;
  LONG_PTR user_data = 0;
  bool destroying = false;
};

struct HotKey {
  HWND hwnd;
  DWORD thread;
  int id;
};

// What was dropped under the lock and is freed after it: payload deleters may
// post, release COM objects or take other locks.
class Garbage {
 public:
  Garbage() = default;
  Garbage(const Garbage&) = delete;
  Garbage& operator=(const Garbage&) = delete;
  ~Garbage() { Free(); }
  void Add(QueuedMessage&& m) { items_.push_back(std::move(m)); }
  void AddCall(std::function<void()>* call) { calls_.push_back(call); }
  void Free();

 private:
  std::vector<QueuedMessage> items_;
  std::vector<std::function<void()>*> calls_;
};

struct Kernel {
  std::mutex mutex;
  std::condition_variable changed;

  uintptr_t next_handle = 0x1000;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> handles;
  std::map<std::wstring, std::weak_ptr<KernelObject>> names;

  std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> threads;

  ATOM next_atom = 0xC000;
  std::map<std::wstring, WindowClassRecord> classes;  // by lower-case name
  uintptr_t next_window = 0x10010;
  std::unordered_map<uintptr_t, std::shared_ptr<WindowRecord>> windows;
  std::map<std::pair<UINT, UINT>, HotKey> hot_keys;
};

// The process's one instance; never destroyed, so that threads that end
// during exit still find it.
Kernel& K();

// The calling thread's record, registered on first use.
ThreadRecord& CurrentThread();
// With the lock held: the queue of the calling thread, created when missing.
MessageQueue& CurrentQueueLocked(ThreadRecord& self);
// With the lock held: the record of a live thread, or null.
ThreadRecord* FindThreadLocked(DWORD thread_id);
// With the lock held: queues a message; false when the thread has no queue.
bool PostLocked(ThreadRecord& target, QueuedMessage&& m);
// With the lock held: the window, or null.
WindowRecord* FindWindowLocked(HWND hwnd);
// With the lock held: drops everything the window owns (timers, hot keys,
// posted messages) and the window itself.
void RemoveWindowLocked(HWND hwnd, Garbage& garbage);

std::shared_ptr<KernelObject> FindObjectLocked(HANDLE handle);
HANDLE AddHandleLocked(std::shared_ptr<KernelObject> object);

// Ends the thread's part in the layer: closes its queue (later posts fail),
// frees what was still queued, removes its windows and abandons its mutexes.
void EndThread(ThreadRecord& record);

std::wstring ClassKey(LPCWSTR name);

}  // namespace platform::win32_detail
