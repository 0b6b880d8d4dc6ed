/*
 * Implements per-thread message queues under the one kernel lock. Posting builds a QueuedMessage,
 * finds the target's record and appends to its queue, and a notification wakes a thread blocked in
 * GetMessageW. Getting and peeking share TakeLocked, which copies out the first match.
 * DispatchMessageW then runs a posted call, a timer procedure or a window procedure, in each case
 * after releasing the lock, since that mutex is not recursive and such code may post again.
 * Dropped messages go through Garbage, whose deleters also run unlocked.
 */
#include "win32/messages.h"

#include "win32/kernel.h"
#include "win32/threads.h"

namespace platform::win32_detail {
namespace {

// Thread message that carries a posted call; DispatchMessage runs it.
constexpr UINT kPostedCall = 0xC0FF;

// As a filter, selects only messages that have no window; a null filter accepts those and window
// messages alike.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Zero for both bounds means no limit; otherwise both ends are included.
bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool Matches(HWND message_hwnd, UINT message, HWND filter, UINT min, UINT max) {
  if (filter == kThreadMessagesOnly) {
    if (message_hwnd != nullptr) return false;
  } else if (filter != nullptr && message_hwnd != filter) {
    return false;
  }
  return InRange(message, min, max);
}

bool HasPostedLocked(const MessageQueue& q, HWND filter, UINT min, UINT max) {
  for (const QueuedMessage& m : q.posted) {
    if (Matches(m.msg.hwnd, m.msg.message, filter, min, max)) return true;
  }
  return q.quit && InRange(WM_QUIT, min, max);
}

// Earliest due time among the timers that the filter lets through, or kNoDeadline when there is
// none. Timers that are filtered out must not shorten the wait, or GetMessageW would wake with
// nothing to take.
uint64_t NextTimerLocked(const MessageQueue& q, HWND filter, UINT min, UINT max) {
  uint64_t next = kNoDeadline;
  for (const Timer& t : q.timers) {
    if (Matches(t.hwnd, WM_TIMER, filter, min, max) && t.due < next) next = t.due;
  }
  return next;
}

// In the platform's order: posted messages, then the quit message, then due
// timers (a late timer yields one WM_TIMER, not one per missed period).
bool TakeLocked(MessageQueue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove, uint64_t now) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(it->msg.hwnd, it->msg.message, filter, min, max)) continue;
    *out = it->msg;
    if (remove) {
      // The call is still owned through this pointer once its queue entry is gone; calls_out lets
      // DispatchMessageW recognize it.
      if (it->call != nullptr) q.calls_out.insert(it->call);
      // The deleter goes with the entry without being run, because the receiver now owns the
      // payload.
      q.posted.erase(it);
    }
    return true;
  }
  // The window filter is not applied here, so a loop that gets messages for one window still sees
  // the quit.
  if (q.quit && InRange(WM_QUIT, min, max)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, static_cast<DWORD>(now), {}};
    if (remove) q.quit = false;
    return true;
  }
  for (Timer& t : q.timers) {
    if (t.due > now || !Matches(t.hwnd, WM_TIMER, filter, min, max)) continue;
    *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {}};
    // Counts from now, not from the missed due time: a timer with period 100, due at 1000 and
    // taken at 1350, is next due at 1450. One that is only peeked at stays due.
    if (remove) t.due = now + t.period;
    return true;
  }
  return false;
}

bool ValidFilterLocked(HWND filter) { return filter == nullptr || filter == kThreadMessagesOnly || FindWindowLocked(filter); }

QueuedMessage MakeMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, PayloadDeleter deleter) {
  QueuedMessage m;
  m.msg = MSG{hwnd, message, wparam, lparam, GetTickCount(), {}};
  m.deleter = deleter;
  return m;
}

// On failure the payload is left alone, so it still belongs to the sender.
BOOL PostToThread(DWORD thread_id, QueuedMessage&& m) {
  std::lock_guard<std::mutex> lock(K().mutex);
  ThreadRecord* target = FindThreadLocked(thread_id);
  if (target == nullptr || !PostLocked(*target, std::move(m))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Callers check self.ended first: an ended thread gets no new queue, and there would be nothing to
// return a reference to.
MessageQueue& CurrentQueueLocked(ThreadRecord& self) {
  if (!self.queue && !self.ended) self.queue = std::make_unique<MessageQueue>();
  return *self.queue;
}

bool PostLocked(ThreadRecord& target, QueuedMessage&& m) {
  if (!target.queue) return false;
  target.queue->posted.push_back(std::move(m));
  // Threads waiting for other queues and objects share this condition variable, so waking just one
  // could pick a thread that has no use for the change.
  K().changed.notify_all();
  return true;
}

}  // namespace platform::win32_detail

using namespace platform::win32_detail;

// Alternates between trying to take a message and waiting. The wait ends early only for a matching
// posted message or quit; timers are covered by its deadline, after which TakeLocked runs again
// with the new time.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadRecord& self = CurrentThread();
  platform::Clock& clock = platform::CurrentClock();
  std::unique_lock<std::mutex> lock(K().mutex);
  if (!ValidFilterLocked(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  if (self.ended) return -1;
  MessageQueue& q = CurrentQueueLocked(self);
  uint64_t now = clock.MonotonicMs();
  while (!TakeLocked(q, msg, hwnd, filter_min, filter_max, true, now)) {
    const uint64_t deadline = NextTimerLocked(q, hwnd, filter_min, filter_max);
    const bool posted = clock.WaitUntil(lock, K().changed, deadline,
                                        [&] { return HasPostedLocked(q, hwnd, filter_min, filter_max); });
    now = clock.MonotonicMs();
    // A wait that the clock let elapse early (ManualClock::SetInstantBelow)
    // counts as having reached its deadline.
    if (!posted && deadline != platform::kNoDeadline && now < deadline) now = deadline;
  }
  // Looks at the message number alone, so a WM_QUIT posted like an ordinary message also ends the
  // loop.
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return FALSE;
  ThreadRecord& self = CurrentThread();
  const uint64_t now = platform::CurrentClock().MonotonicMs();
  std::lock_guard<std::mutex> lock(K().mutex);
  // An invalid window filter looks the same to the caller as an empty queue; no last error is set.
  if (self.ended || !ValidFilterLocked(hwnd)) return FALSE;
  MessageQueue& q = CurrentQueueLocked(self);
  return TakeLocked(q, msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0, now) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  return platform::PostThreadMessageWithPayload(thread_id, message, wparam, lparam, nullptr);
}

void PostQuitMessage(int exit_code) {
  ThreadRecord& self = CurrentThread();
  std::lock_guard<std::mutex> lock(K().mutex);
  if (self.ended) return;
  MessageQueue& q = CurrentQueueLocked(self);
  // Quit is a flag rather than a queue entry, so two calls before it is taken yield one WM_QUIT,
  // with the later exit code.
  q.quit = true;
  q.quit_code = exit_code;
  K().changed.notify_all();
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  ThreadRecord& self = CurrentThread();
  std::unique_lock<std::mutex> lock(K().mutex);
  if (msg->hwnd == nullptr && msg->message == kPostedCall && self.queue) {
    auto* call = reinterpret_cast<std::function<void()>*>(msg->lParam);
    // Erasing the pointer claims the call, so dispatching a copy of the same MSG again does
    // nothing.
    if (self.queue->calls_out.erase(call) == 0) return 0;  // not one of ours, or already run
    lock.unlock();
    // Frees the function object even if the call throws.
    std::unique_ptr<std::function<void()>> owned(call);
    (*owned)();
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a timer that still exists calls its procedure, so a forged or stale
    // message cannot call an arbitrary address.
    if (!self.queue) return 0;
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    for (const Timer& t : self.queue->timers) {
      if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
        // Past this point only msg and the copied proc are used, because the timer list may change
        // once the lock is free.
        lock.unlock();
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
      }
    }
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  WindowRecord* window = FindWindowLocked(msg->hwnd);
  // A window's procedure runs only on the thread that owns the window.
  if (window == nullptr || window->owner != self.id) return 0;
  // Copied while locked, since the record may be removed as soon as the lock is released.
  const WNDPROC proc = window->proc;
  lock.unlock();
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace platform {

BOOL PostThreadMessageWithPayload(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam,
                                  PayloadDeleter deleter) {
  return PostToThread(thread_id, MakeMessage(nullptr, message, wparam, lparam, deleter));
}

BOOL PostMessageWithPayload(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, PayloadDeleter deleter) {
  if (hwnd == nullptr) {
    // Without a window the message goes to the calling thread's own queue.
    return PostThreadMessageWithPayload(GetCurrentThreadId(), message, wparam, lparam, deleter);
  }
  std::lock_guard<std::mutex> lock(K().mutex);
  WindowRecord* window = FindWindowLocked(hwnd);
  ThreadRecord* owner = window ? FindThreadLocked(window->owner) : nullptr;
  if (owner == nullptr || !PostLocked(*owner, MakeMessage(hwnd, message, wparam, lparam, deleter))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void DiscardPostedMessages() {
  ThreadRecord& self = CurrentThread();
  // Declared before the lock and so destroyed after it: the deleters run once the mutex is free
  // and may post messages themselves.
  Garbage garbage;
  std::lock_guard<std::mutex> lock(K().mutex);
  if (!self.queue) return;
  for (QueuedMessage& m : self.queue->posted) garbage.Add(std::move(m));
  self.queue->posted.clear();
  // A pending quit is dropped too, so a later loop on this thread does not end at once; timers
  // stay.
  self.queue->quit = false;
}

void EnsureMessageQueue() {
  ThreadRecord& self = CurrentThread();
  std::lock_guard<std::mutex> lock(K().mutex);
  if (!self.ended) CurrentQueueLocked(self);
}

bool HasMessageQueue(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(K().mutex);
  ThreadRecord* record = FindThreadLocked(thread_id);
  return record != nullptr && record->queue != nullptr;
}

BOOL PostCall(DWORD thread_id, std::function<void()> call) {
  QueuedMessage m = MakeMessage(nullptr, kPostedCall, 0, 0, nullptr);
  m.call = new std::function<void()>(std::move(call));
  m.msg.lParam = reinterpret_cast<LPARAM>(m.call);
  // Kept apart because m is given away below; if the post fails, the function object is still
  // owned here.
  std::function<void()>* pointer = m.call;
  if (PostToThread(thread_id, std::move(m))) return TRUE;
  delete pointer;
  return FALSE;
}

void DiscardPostedCalls() {
  ThreadRecord& self = CurrentThread();
  Garbage garbage;
  std::lock_guard<std::mutex> lock(K().mutex);
  if (!self.queue) return;
  auto& posted = self.queue->posted;
  // Takes out only the entries that carry a call; the other messages keep their order.
  for (auto it = posted.begin(); it != posted.end();) {
    if (it->call == nullptr) {
      ++it;
      continue;
    }
    garbage.Add(std::move(*it));
    it = posted.erase(it);
  }
}

}  // namespace platform
