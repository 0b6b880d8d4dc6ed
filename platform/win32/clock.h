// The process clock: ticks, local time, sleeps and every timed wait go through
// it, so that tests can run long waits of the system on virtual time.
//
// The real clock is the default. A test installs a ManualClock before it
// starts any thread and leaves it in place until those threads have ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "com/types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

constexpr DWORD INFINITE = 0xFFFFFFFF;

// 32-bit milliseconds since the clock's origin; wraps after 49.7 days.
DWORD GetTickCount();
uint64_t GetTickCount64();
void Sleep(DWORD milliseconds);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic scale (the low 32 bits are the tick count).
  virtual uint64_t MonotonicMs() = 0;
  // Wall-clock milliseconds since 1970-01-01 UTC.
  virtual int64_t UtcMs() = 0;
  // Offset of local time from UTC at that instant, in milliseconds.
  virtual int64_t LocalOffsetMs(int64_t utc_ms) = 0;
  // With lock held: waits on cv until pred() holds or the monotonic deadline
  // has passed; returns pred(). Whoever makes pred() true notifies cv.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline_ms,
                         const std::function<bool()>& pred) = 0;

  // Deadline for a wait of ms milliseconds from now (INFINITE never ends).
  uint64_t DeadlineAfter(DWORD ms);
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, DWORD ms,
               const std::function<bool()>& pred) {
    return WaitUntil(lock, cv, DeadlineAfter(ms), pred);
  }
};

constexpr uint64_t kNoDeadline = UINT64_MAX;

Clock& CurrentClock();
// Installs a clock for the process (null restores the real one). Only before
// threads that wait on the clock exist.
void InstallClock(Clock* clock);

// Broken-down time of UTC milliseconds (plus an offset).
SYSTEMTIME ToSystemTime(int64_t ms);

// Virtual time for tests: nothing moves until Advance.
class ManualClock final : public Clock {
 public:
  // Local time zone fixed at utc_offset_minutes; time starts at utc_start_ms.
  explicit ManualClock(int64_t utc_start_ms = 1767225600000 /* 2026-01-01 00:00 UTC */,
                       int utc_offset_minutes = 0);

  uint64_t MonotonicMs() override;
  int64_t UtcMs() override;
  int64_t LocalOffsetMs(int64_t utc_ms) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline_ms,
                 const std::function<bool()>& pred) override;

  // Moves time on and wakes, in deadline order, every waiter whose deadline
  // has come.
  void Advance(uint64_t ms);
  // Sets the tick count's origin so that GetTickCount reads `ticks` now
  // (to test the 32-bit wrap).
  void SetTickCount(DWORD ticks);
  // Sets the wall clock (the monotonic scale does not move).
  void SetUtcMs(int64_t utc_ms);
  // Waits (in real time, at most real_timeout_ms) until at least n waits with
  // a deadline are blocked; false on time-out.
  bool WaitForWaiters(size_t n, int real_timeout_ms = 10000);
  size_t Waiters();
  // Waits shorter than ms end at once, as if their time had passed.
  void SetInstantBelow(uint64_t ms);

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
    // Advance calls that are waking this waiter: until they are done, the
    // waiter does not return (its mutex and condition variable may die then).
    int pinned = 0;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable unpinned_;
  uint64_t now_ = 0;
  uint64_t tick_origin_ = 0;
  int64_t utc_at_zero_;
  int64_t offset_ms_;
  uint64_t instant_below_ = 0;
  std::multimap<uint64_t, Waiter> waiters_;
};

}  // namespace platform
