/*
 * Checks clock functions on virtual time: zone conversion, tick wrap, sleeps and condition waits,
 * and separately the recursion of a critical section. The fixture installs its own manual clock
 * before a test and uninstalls it after, so time moves when the test calls Advance. Tests that
 * block a second thread start it, call WaitForWaiters until it is parked on the clock, and then
 * advance or notify before joining.
 */
#include "win32/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "win32/critical_section.h"

namespace {

class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallClock(&clock_); }
  void TearDown() override { platform::InstallClock(nullptr); }
  // 2026-03-04 13:05:06.789 UTC, local zone UTC-5.
  platform::ManualClock clock_{1772629506789, -300};
};

TEST_F(ManualClockTest, LocalTimeFollowsTheFixedZone) {
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 13);
  EXPECT_EQ(local.wHour, 8);
  EXPECT_EQ(local.wYear, 2026);
  EXPECT_EQ(local.wMonth, 3);
  EXPECT_EQ(local.wDay, 4);
  EXPECT_EQ(local.wDayOfWeek, 3);  // Wednesday
  EXPECT_EQ(local.wMinute, 5);
  EXPECT_EQ(local.wSecond, 6);
  EXPECT_EQ(local.wMilliseconds, 789);
  // Eleven hours on, local time is 19:05 on the 4th while UTC is already 00:05 on the 5th, so a
  // day taken from UTC would fail here.
  clock_.Advance(11 * 3600 * 1000);
  GetLocalTime(&local);
  EXPECT_EQ(local.wDay, 4);
  EXPECT_EQ(local.wHour, 19);
}

TEST_F(ManualClockTest, TickCountWrapsAt32Bits) {
  clock_.SetTickCount(0xFFFFFFF0u);
  const DWORD before = GetTickCount();
  // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits, 0x10, remain.
  clock_.Advance(0x20);
  const DWORD after = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFFF0u);
  EXPECT_EQ(after, 0x10u);
  EXPECT_EQ(static_cast<DWORD>(after - before), 0x20u);  // unsigned difference survives the wrap
}

TEST_F(ManualClockTest, LongSleepEndsOnlyWhenVirtualTimeReachesIt) {
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    Sleep(600000);  // a ten-minute keep-alive period
    woke = true;
  });
  // An advance made before the sleeper has set its deadline would not count towards its ten
  // minutes, and the join below would hang.
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(599999);
  // Still blocked: its deadline has not come (checked through the clock's own
  // bookkeeping, not by sleeping).
  EXPECT_EQ(clock_.Waiters(), 1u);
  EXPECT_FALSE(woke);
  clock_.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST_F(ManualClockTest, WaitEndsEarlyWhenItsConditionHolds) {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  bool result = false;
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(m);
    result = platform::CurrentClock().WaitFor(lock, cv, 10000, [&] { return ready; });
  });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  {
    // The waiter tests ready under this mutex, so the change cannot slip between its test and its
    // blocking. Time never moves here, so a true result comes from the condition.
    std::lock_guard<std::mutex> lock(m);
    ready = true;
  }
  cv.notify_all();
  waiter.join();
  EXPECT_TRUE(result);
}

TEST_F(ManualClockTest, AdvanceNeverWakesAWaiterThatHasLeft) {
  // Each Sleep's mutex and condition variable live on the sleeper's stack and
  // die as soon as it returns; Advance must be done with them by then.
  constexpr int kRounds = 300;
  std::atomic<int> done{0};
  std::thread sleeper([&] {
    for (int i = 0; i < kRounds; ++i) {
      Sleep(1);
      ++done;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    // One Advance ends one Sleep(1). The spin on done then holds round i until i + 1 sleeps have
    // returned, so the next round meets a fresh sleep.
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(1);
    while (done <= i) std::this_thread::yield();
  }
  sleeper.join();
  EXPECT_EQ(clock_.Waiters(), 0u);
}

TEST_F(ManualClockTest, InstantWaitsBelowTheBound) {
  clock_.SetInstantBelow(1500);
  // 1000 is below 1500. Nobody advances the clock here, so a sleep that did block would hang the
  // test.
  Sleep(1000);  // returns at once
  EXPECT_EQ(clock_.Waiters(), 0u);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  BOOL other_got_it = TRUE;
  // The try runs on another thread because the owner's own try would succeed by recursion.
  std::thread([&] { other_got_it = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other_got_it);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other_got_it = TryEnterCriticalSection(&cs);
    if (other_got_it) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other_got_it);
  DeleteCriticalSection(&cs);
}

}  // namespace
