/*
 * Gives ticks, wall time, sleeps and timed waits one source, the clock g_clock points to: the
 * system's clocks, or a virtual one that Advance moves. A virtual wait registers its deadline,
 * mutex and condition variable; Advance collects the due entries under the clock's mutex, releases
 * it, then notifies each under the waiter's own mutex. Locks nest in one order, the waiter's
 * before the clock's, and a pinned entry keeps its waiter from leaving until Advance is done with
 * it.
 */
#include "win32/clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

class RealClock final : public Clock {
 public:
  uint64_t MonotonicMs() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  int64_t UtcMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
  int64_t LocalOffsetMs(int64_t utc_ms) override {
    const time_t secs = static_cast<time_t>(utc_ms / 1000);
    struct tm local {};
    localtime_r(&secs, &local);
    return static_cast<int64_t>(local.tm_gmtoff) * 1000;
  }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline_ms,
                 const std::function<bool()>& pred) override {
    // kNoDeadline does not fit the signed millisecond count of a time point, so it gets a wait
    // without a deadline.
    if (deadline_ms == kNoDeadline) {
      cv.wait(lock, pred);
      return true;
    }
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadline_ms));
    return cv.wait_until(lock, deadline, pred);
  }
};

RealClock g_real_clock;
std::atomic<Clock*> g_clock{&g_real_clock};

}  // namespace

uint64_t Clock::DeadlineAfter(DWORD ms) { return ms == INFINITE ? kNoDeadline : MonotonicMs() + ms; }

Clock& CurrentClock() { return *g_clock.load(std::memory_order_acquire); }

// Keeps only the pointer, so the clock must outlive its use. The release store pairs with the
// acquire load in CurrentClock: a thread that gets the clock sees it fully built.
void InstallClock(Clock* clock) { g_clock.store(clock ? clock : &g_real_clock, std::memory_order_release); }

SYSTEMTIME ToSystemTime(int64_t ms) {
  // Rounds down, not toward zero, to keep the milliseconds in 0..999: -1 gives second -1 and 999
  // ms.
  const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const time_t t = static_cast<time_t>(secs);
  struct tm parts {};
  gmtime_r(&t, &parts);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(parts.tm_year + 1900);
  st.wMonth = static_cast<WORD>(parts.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  st.wDay = static_cast<WORD>(parts.tm_mday);
  st.wHour = static_cast<WORD>(parts.tm_hour);
  st.wMinute = static_cast<WORD>(parts.tm_min);
  st.wSecond = static_cast<WORD>(parts.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms - secs * 1000);
  return st;
}

ManualClock::ManualClock(int64_t utc_start_ms, int utc_offset_minutes)
    : utc_at_zero_(utc_start_ms), offset_ms_(static_cast<int64_t>(utc_offset_minutes) * 60000) {}

uint64_t ManualClock::MonotonicMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_ + tick_origin_;
}

int64_t ManualClock::UtcMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return utc_at_zero_ + static_cast<int64_t>(now_);
}

int64_t ManualClock::LocalOffsetMs(int64_t) { return offset_ms_; }

bool ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline_ms,
                            const std::function<bool()>& pred) {
  std::multimap<uint64_t, Waiter>::iterator entry;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    const uint64_t now = now_ + tick_origin_;
    // The first comparison also keeps deadline_ms - now from wrapping.
    if (deadline_ms != kNoDeadline && (deadline_ms <= now || deadline_ms - now < instant_below_)) return pred();
    // Registered while the caller's lock is held, which Advance needs before it can notify: no
    // wake-up falls between the time check and cv.wait.
    entry = waiters_.emplace(deadline_ms, Waiter{lock.mutex(), &cv});
    changed_.notify_all();
  }
  auto elapsed = [&] {
    if (deadline_ms == kNoDeadline) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    return now_ + tick_origin_ >= deadline_ms;
  };
  while (!pred() && !elapsed()) cv.wait(lock);
  {
    std::unique_lock<std::mutex> guard(mutex_);
    while (entry->second.pinned > 0) {
      // Let the Advance that wakes us take our mutex and finish with us; the
      // locks are taken again in their usual order (caller's first).
      lock.unlock();
      unpinned_.wait(guard, [&] { return entry->second.pinned == 0; });
      guard.unlock();
      lock.lock();
      guard.lock();
    }
    waiters_.erase(entry);
    changed_.notify_all();
  }
  // Asked again because the caller's lock may have been released since the loop.
  return pred();
}

// Must not be called with a waiter's mutex held, as it locks each due one itself.
void ManualClock::Advance(uint64_t ms) {
  std::vector<std::multimap<uint64_t, Waiter>::iterator> due;
  std::vector<Waiter> wake;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    now_ += ms;
    const uint64_t now = now_ + tick_origin_;
    for (auto it = waiters_.begin(); it != waiters_.end() && it->first <= now; ++it) {
      // Keeps the map entry, and with it the iterator in due and the waiter's mutex, alive after
      // guard is released.
      ++it->second.pinned;
      due.push_back(it);
      wake.push_back(it->second);
    }
  }
  // Waking under each waiter's own mutex: the waiter either has not checked
  // the time yet, or is blocked in its wait and gets the notification.
  for (const Waiter& w : wake) {
    std::lock_guard<std::mutex> guard(*w.mutex);
    w.cv->notify_all();
  }
  if (due.empty()) return;
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it : due) --it->second.pinned;
  unpinned_.notify_all();
}

void ManualClock::SetTickCount(DWORD ticks) {
  // Whole multiples of 2^32 do not show in the low 32 bits: with ticks 0xFFFFFFF0, advancing by
  // 0x20 makes GetTickCount read 0x10.
  std::lock_guard<std::mutex> guard(mutex_);
  // Keep the monotonic scale unchanged for registered deadlines: only allowed
  // while nobody waits.
  tick_origin_ = static_cast<uint64_t>(ticks) + (UINT64_C(1) << 32) * 4 - now_;
}

void ManualClock::SetUtcMs(int64_t utc_ms) {
  std::lock_guard<std::mutex> guard(mutex_);
  // UtcMs adds now_ back, so the wall clock reads utc_ms at once.
  utc_at_zero_ = utc_ms - static_cast<int64_t>(now_);
}

bool ManualClock::WaitForWaiters(size_t n, int real_timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(real_timeout_ms), [&] {
    size_t timed = 0;
    for (const auto& w : waiters_) timed += w.first != kNoDeadline;
    return timed >= n;
  });
}

size_t ManualClock::Waiters() {
  std::lock_guard<std::mutex> guard(mutex_);
  return waiters_.size();
}

void ManualClock::SetInstantBelow(uint64_t ms) {
  std::lock_guard<std::mutex> guard(mutex_);
  instant_below_ = ms;
}

}  // namespace platform

DWORD GetTickCount() { return static_cast<DWORD>(platform::CurrentClock().MonotonicMs()); }
uint64_t GetTickCount64() { return platform::CurrentClock().MonotonicMs(); }

void Sleep(DWORD milliseconds) {
  // A zero sleep does not touch the clock, so it returns under virtual time too.
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  // The condition is never true, so only time can end the sleep; INFINITE does not return.
  platform::CurrentClock().WaitFor(lock, cv, milliseconds, [] { return false; });
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  platform::Clock& clock = platform::CurrentClock();
  // Read once, so that offset and time belong to the same instant.
  const int64_t utc = clock.UtcMs();
  *time = platform::ToSystemTime(utc + clock.LocalOffsetMs(utc));
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  *time = platform::ToSystemTime(platform::CurrentClock().UtcMs());
}
