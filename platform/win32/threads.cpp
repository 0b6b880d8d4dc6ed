#include "win32/threads.h"

#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "win32/kernel.h"

namespace platform::win32_detail {
namespace {

DWORD NewThreadId() {
  static std::atomic<DWORD> next{0x104};
  return next.fetch_add(4, std::memory_order_relaxed);
}

// Ends the layer's part of a thread when the thread ends, for threads that
// CreateThread did not make (and as a no-op for those it did).
struct ThreadHolder {
  std::shared_ptr<ThreadRecord> record;
  ~ThreadHolder() {
    if (record) EndThread(*record);
  }
};
thread_local ThreadHolder t_holder;

// Signals a CreateThread thread's handle. Constructed before anything else
// runs on the thread, so it is destroyed after every other thread-local
// object of the thread: a thread that waits for this one and then lets the
// process exit does not race with this thread's own clean-up.
struct EndSignal {
  std::shared_ptr<ThreadObject> object;
  DWORD exit_code = 0;
  ~EndSignal() {
    if (!object) return;
    std::lock_guard<std::mutex> lock(K().mutex);
    object->exit_code = exit_code;
    object->ended = true;
    K().changed.notify_all();
  }
};
thread_local EndSignal t_end_signal;

struct StartInfo {
  std::shared_ptr<ThreadRecord> record;
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

void RunThread(StartInfo info) {
  t_end_signal.object = std::move(info.object);
  t_holder.record = info.record;
  const DWORD code = info.start(info.parameter);
  // Payloads still queued are freed here, while the thread's other
  // thread-local state still exists.
  EndThread(*info.record);
  t_end_signal.exit_code = code;
}

}  // namespace

ThreadRecord& CurrentThread() {
  if (!t_holder.record) {
    auto record = std::make_shared<ThreadRecord>(NewThreadId());
    std::lock_guard<std::mutex> lock(K().mutex);
    K().threads.emplace(record->id, record);
    t_holder.record = std::move(record);
  }
  return *t_holder.record;
}

ThreadRecord* FindThreadLocked(DWORD thread_id) {
  auto& threads = K().threads;
  auto it = threads.find(thread_id);
  return it == threads.end() ? nullptr : it->second.get();
}

void EndThread(ThreadRecord& record) {
  Garbage garbage;
  std::lock_guard<std::mutex> lock(K().mutex);
  if (record.ended) return;
  record.ended = true;
  Kernel& k = K();
  std::vector<HWND> windows;
  for (const auto& [value, window] : k.windows) {
    if (window->owner == record.id) windows.push_back(window->hwnd);
  }
  for (HWND hwnd : windows) RemoveWindowLocked(hwnd, garbage);
  if (record.queue) {
    for (QueuedMessage& m : record.queue->posted) garbage.Add(std::move(m));
    for (auto* call : record.queue->calls_out) garbage.AddCall(call);
    record.queue.reset();
  }
  for (auto& weak : record.owned_mutexes) {
    auto mutex = weak.lock();
    if (!mutex || mutex->owner != record.id) continue;
    mutex->owner = 0;
    mutex->count = 0;
    mutex->abandoned = true;
  }
  record.owned_mutexes.clear();
  std::erase_if(k.hot_keys, [&](const auto& entry) { return entry.second.thread == record.id; });
  k.threads.erase(record.id);
  k.changed.notify_all();
}

}  // namespace platform::win32_detail

using namespace platform::win32_detail;

DWORD GetCurrentThreadId() { return CurrentThread().id; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE CreateThread(SECURITY_ATTRIBUTES*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    DWORD* thread_id) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = std::make_shared<ThreadRecord>(NewThreadId());
  record->queue = std::make_unique<MessageQueue>();
  auto object = std::make_shared<ThreadObject>(record->id);
  HANDLE handle;
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    K().threads.emplace(record->id, record);
    handle = AddHandleLocked(object);
  }
  try {
    std::thread(RunThread, StartInfo{record, object, start, parameter}).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(K().mutex);
    K().threads.erase(record->id);
    K().handles.erase(reinterpret_cast<uintptr_t>(handle));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = record->id;
  return handle;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
  if (exit_code == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(K().mutex);
  auto object = FindObjectLocked(thread);
  if (!object || object->kind != KernelObject::Kind::kThread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto& t = static_cast<const ThreadObject&>(*object);
  *exit_code = t.ended ? t.exit_code : STILL_ACTIVE;
  return TRUE;
}
