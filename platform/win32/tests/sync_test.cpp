/*
 * Checks events, mutexes and thread handles through the wait functions, with time-outs running on
 * a manual clock. A wait of 0 serves as a probe of an object's state; longer waits run on a second
 * thread, and the test calls WaitForWaiters before it advances time or signals. Results cross
 * threads in atomics and are read after a join or an event. Mutex ownership belongs to a thread,
 * so checks of exclusion have to run on a thread other than the owner's.
 */
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "win32/tests/test_thread.h"
#include "win32/threads.h"

namespace {

using platform::testing::TestThread;

class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallClock(&clock_); }
  void TearDown() override { platform::InstallClock(nullptr); }
  platform::ManualClock clock_;
};

TEST_F(SyncTest, ManualResetEventReleasesEveryWaiterUntilReset) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  // The second success shows that the first wait did not use up the signal.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST_F(SyncTest, AutoResetEventLetsOneWaiterThrough) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> through{0};
  auto wait = [&] {
    if (WaitForSingleObject(e, 10000) == WAIT_OBJECT_0) ++through;
    return 0u;
  };
  TestThread a(wait);
  TestThread b(wait);
  // Both threads must be blocked before the event is set, so that one signal has two candidates.
  ASSERT_TRUE(clock_.WaitForWaiters(2));
  SetEvent(e);
  // One waiter takes the event, the other stays blocked until its time-out.
  while (through == 0) std::this_thread::yield();
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(through, 1);
  // The full time-out of the thread still waiting. It returns WAIT_TIMEOUT without counting;
  // without this step one of the joins would never end.
  clock_.Advance(10000);
  a.Join();
  b.Join();
  EXPECT_EQ(through, 1);
  CloseHandle(e);
}

TEST_F(SyncTest, WaitTimesOutOnVirtualTimeOnly) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A marker that differs from the wait results expected here, so the test can see that the wait
  // has not returned yet.
  std::atomic<DWORD> result{0xDEAD};
  TestThread waiter([&] {
    result = WaitForSingleObject(e, 5000);
    return 0u;
  });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // 4999 of 5000 ms leaves the wait pending, and the single millisecond further down completes it.
  clock_.Advance(4999);
  EXPECT_EQ(clock_.Waiters(), 1u);
  EXPECT_EQ(result, 0xDEADu);
  clock_.Advance(1);
  waiter.Join();
  EXPECT_EQ(result, WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST_F(SyncTest, WaitForAnyReportsTheFirstSignalledAndForAllNeedsEvery) {
  HANDLE e[3] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr),
                 CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  SetEvent(e[2]);
  SetEvent(e[1]);
  // e[2] was signalled before e[1], yet index 1 is reported: the lowest signalled index wins, not
  // the earliest signal.
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(e[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);
  // A count of zero is an error, not a wait that is trivially satisfied.
  EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
  for (HANDLE h : e) CloseHandle(h);
  // The array still holds the old values. A closed handle is refused with an error instead of
  // being taken for a live object.
  EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(e[0]));
}

TEST_F(SyncTest, NamedEventIsSharedAndReportsThatItExists) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, L"Test.Event");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateEventW(nullptr, FALSE, TRUE, L"Test.Event");  // settings of the existing one stay
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The second creation asked for an auto-reset event that starts signalled. Had its initial state
  // been applied, this wait would succeed.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // still manual reset
  // The name is taken by an event: no mutex of that name.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Test.Event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(first);
  CloseHandle(second);
  HANDLE again = CreateEventW(nullptr, TRUE, FALSE, L"Test.Event");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // the last handle closed the object
  CloseHandle(again);
}

TEST_F(SyncTest, MutexIsRecursiveForItsOwnerAndExcludesOthers) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: count 2
  // Tries the mutex on a fresh thread, because the owner would get it by recursion. A successful
  // try is released before that thread ends, or the mutex would be left abandoned.
  auto other_can_take = [&] {
    std::atomic<DWORD> r{0};
    TestThread t([&] {
      r = WaitForSingleObject(m, 0);
      if (r == WAIT_OBJECT_0) ReleaseMutex(m);
      return 0u;
    });
    t.Join();
    return r == WAIT_OBJECT_0;
  };
  EXPECT_FALSE(other_can_take());
  // Takes the count from 2 to 1, so the mutex is still owned and the next try must fail.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(other_can_take());
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(other_can_take());
  EXPECT_FALSE(ReleaseMutex(m));  // not owned any more
  CloseHandle(m);
}

TEST_F(SyncTest, ReleaseByAnotherThreadFailsAndChangesNothing) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  std::atomic<BOOL> released{TRUE};
  std::atomic<DWORD> error{0};
  std::atomic<DWORD> wait{0};
  TestThread intruder([&] {
    released = ReleaseMutex(m);
    // Read at once on the same thread, before the wait below can replace the error code.
    error = GetLastError();
    wait = WaitForSingleObject(m, 0);
    return 0u;
  });
  intruder.Join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
  // The zero wait found the mutex still owned, so the failed release did not free it.
  EXPECT_EQ(wait, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(SyncTest, MutexWaitTimesOutOnTheClockAndGetsItWhenReleased) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  HANDLE timed_out = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> first{0xDEAD}, second{0xDEAD};
  TestThread waiter([&] {
    first = WaitForSingleObject(m, 3000);
    SetEvent(timed_out);
    second = WaitForSingleObject(m, 3000);
    if (second == WAIT_OBJECT_0) ReleaseMutex(m);
    return 0u;
  });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(3000);
  // Guarantees that first has been stored before it is read. The waiter sets this event between
  // its two waits.
  WaitForSingleObject(timed_out, INFINITE);
  EXPECT_EQ(first, WAIT_TIMEOUT);
  ASSERT_TRUE(clock_.WaitForWaiters(1));  // the second wait
  // The second wait began at virtual time 3000 and would end at 6000. The clock stays put from
  // here, so only this release can complete it.
  ReleaseMutex(m);
  waiter.Join();
  EXPECT_EQ(second, WAIT_OBJECT_0);
  CloseHandle(m);
  CloseHandle(timed_out);
}

TEST_F(SyncTest, MutexOfAnEndedOwnerIsAbandoned) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  {
    // Takes the mutex and ends without releasing it. The wait result doubles as the exit code,
    // which is how Join can confirm that the thread became the owner.
    TestThread owner([&] { return WaitForSingleObject(m, 0); });
    EXPECT_EQ(owner.Join(), WAIT_OBJECT_0);
  }
  // An abandoned mutex is still granted to the waiter, so it has to be released. The state is
  // reported once: the wait after that release is an ordinary WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST_F(SyncTest, ThreadHandleSignalsTheEndWithItsExitCode) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  TestThread t([&] {
    WaitForSingleObject(go, INFINITE);
    return 42u;
  });
  DWORD code = 0;
  // The thread is blocked on go, so no exit code exists yet and STILL_ACTIVE is returned in its
  // place.
  ASSERT_TRUE(GetExitCodeThread(t.handle(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t.handle(), 0), WAIT_TIMEOUT);
  SetEvent(go);
  // The handle stays signalled after the end, so the exit code can be read now and the
  // destructor's later Join returns at once.
  EXPECT_EQ(WaitForSingleObject(t.handle(), INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(t.handle(), &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(go);
}

TEST_F(SyncTest, ThreadIdsAreDistinctAndNeverZero) {
  std::atomic<DWORD> other{0};
  // A plain std::thread gets an id too, though it was not started with CreateThread.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(GetCurrentThreadId(), 0u);
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

}  // namespace
