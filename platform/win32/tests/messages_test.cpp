/*
 * Checks thread message queues: delivery order, quit handling, filtering, posted calls, and above
 * all that a heap payload sent with a message is freed exactly once. Ownership passes to the queue
 * when a post succeeds; after that the receiving loop frees what it gets, and the deleter given
 * with the post frees what is never received. A refused post leaves the payload with its sender.
 * The tests count destructor runs to tell a leak from a double free, and use events to fix the
 * order of posting and reading.
 */
#include "win32/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32/tests/test_thread.h"
#include "win32/threads.h"

namespace {

using platform::testing::TestThread;

constexpr UINT kWork = WM_APP + 1;

// Counts its destructions in a static, atomic because payloads die on whichever thread receives,
// refuses or drains them.
struct Payload {
  static std::atomic<int> freed;
  explicit Payload(int v) : value(v) {}
  ~Payload() { ++freed; }
  int value;
};
std::atomic<int> Payload::freed{0};

// Travels with the message and is run for one that no loop took out. A loop that does receive the
// message deletes the payload itself.
void DeletePayload(UINT, WPARAM, LPARAM lparam) { delete reinterpret_cast<Payload*>(lparam); }

// Posts a payload the way a sender must: on failure it frees it itself.
bool PostPayload(DWORD thread, int value) {
  auto* p = new Payload(value);
  // Once this succeeds p belongs to the queue and may already be deleted by the receiver, so it
  // must not be touched again.
  if (platform::PostThreadMessageWithPayload(thread, kWork, 0, reinterpret_cast<LPARAM>(p), DeletePayload)) {
    return true;
  }
  delete p;
  return false;
}

class MessagesTest : public ::testing::Test {
 protected:
  // The counter is static and would otherwise carry over from the test before.
  void SetUp() override { Payload::freed = 0; }
};

TEST_F(MessagesTest, PostRightAfterCreateThreadReachesItsLoop) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<int> got;
  TestThread worker([&] {
    // The loop starts only after the posts: they wait in the queue.
    WaitForSingleObject(go, INFINITE);
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT but still fills msg, so the quit's wParam, 7 here, can
    // serve as the thread's exit code.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      std::unique_ptr<Payload> p(reinterpret_cast<Payload*>(msg.lParam));
      got.push_back(p->value);
    }
    return static_cast<DWORD>(msg.wParam);
  });
  ASSERT_TRUE(PostPayload(worker.id(), 1));
  ASSERT_TRUE(PostPayload(worker.id(), 2));
  ASSERT_TRUE(PostThreadMessageW(worker.id(), WM_QUIT, 7, 0));
  SetEvent(go);
  EXPECT_EQ(worker.Join(), 7u);
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
  EXPECT_EQ(Payload::freed, 2);  // by the receiver, once each
  CloseHandle(go);
}

TEST_F(MessagesTest, PayloadsStillQueuedWhenTheThreadEndsAreFreedOnce) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  TestThread worker([&] {
    WaitForSingleObject(go, INFINITE);
    MSG msg;
    GetMessageW(&msg, nullptr, 0, 0);  // the first message only
    std::unique_ptr<Payload> p(reinterpret_cast<Payload*>(msg.lParam));
    return 0u;
  });
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(PostPayload(worker.id(), i));
  SetEvent(go);
  worker.Join();
  // One payload died in the worker's unique_ptr and four in the queue's cleanup. Reading 5
  // straight after Join needs that cleanup to finish before the thread handle is signalled.
  EXPECT_EQ(Payload::freed, 5);
  CloseHandle(go);
}

TEST_F(MessagesTest, PostToAnEndedThreadFailsAndTheSenderKeepsThePayload) {
  DWORD id;
  {
    // The inner scope joins the thread in its destructor, so id names a thread that has surely
    // ended by the time of the post.
    TestThread worker([] { return 0u; });
    id = worker.id();
  }
  EXPECT_FALSE(PostPayload(id, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  EXPECT_EQ(Payload::freed, 1);  // freed by PostPayload's sender path, not twice
}

TEST_F(MessagesTest, PostToAThreadWithoutAQueueFails) {
  std::atomic<DWORD> id{0};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread plain([&] {
    id = GetCurrentThreadId();  // known to the layer, but never asked for a queue
    // Keeps the thread alive during the checks, so the refusal comes from the missing queue and
    // not from an ended thread.
    WaitForSingleObject(done, INFINITE);
  });
  while (id == 0) std::this_thread::yield();
  EXPECT_FALSE(platform::HasMessageQueue(id));
  EXPECT_FALSE(PostPayload(id, 1));
  EXPECT_EQ(Payload::freed, 1);
  SetEvent(done);
  plain.join();
  CloseHandle(done);
}

TEST_F(MessagesTest, ThreadsOutsideCreateThreadGetTheirQueueOnFirstUse) {
  std::thread plain([&] {
    MSG msg;
    // Even a peek that finds nothing creates the calling thread's queue, which is what lets the
    // post below succeed.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(platform::HasMessageQueue(GetCurrentThreadId()));
    EXPECT_TRUE(PostPayload(GetCurrentThreadId(), 3));
    // Never got: freed when this thread ends.
  });
  plain.join();
  EXPECT_EQ(Payload::freed, 1);
}

TEST_F(MessagesTest, QuitComesAfterThePostedMessagesAndEndsTheLoop) {
  platform::EnsureMessageQueue();
  ASSERT_TRUE(PostPayload(GetCurrentThreadId(), 1));
  // Posted between the two payloads, yet it is reported after both: PostQuitMessage yields WM_QUIT
  // once the posted messages are used up. A WM_QUIT sent with PostThreadMessageW keeps its place
  // in the queue instead.
  PostQuitMessage(3);
  ASSERT_TRUE(PostPayload(GetCurrentThreadId(), 2));
  std::vector<int> got;
  MSG msg;
  BOOL r;
  while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    std::unique_ptr<Payload> p(reinterpret_cast<Payload*>(msg.lParam));
    got.push_back(p->value);
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST_F(MessagesTest, DiscardFreesWhatALoopLeftBehind) {
  platform::EnsureMessageQueue();
  // This quit is an ordinary queue entry ahead of the payloads, so the first GetMessageW returns 0
  // and leaves both of them behind.
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0));
  ASSERT_TRUE(PostPayload(GetCurrentThreadId(), 1));
  ASSERT_TRUE(PostPayload(GetCurrentThreadId(), 2));
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  platform::DiscardPostedMessages();
  EXPECT_EQ(Payload::freed, 2);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // On an empty queue a second discard has nothing to free, and the count stays at 2.
  platform::DiscardPostedMessages();
  EXPECT_EQ(Payload::freed, 2);
}

TEST_F(MessagesTest, PeekLeavesOrTakesAndHonoursTheRange) {
  platform::EnsureMessageQueue();
  const DWORD self = GetCurrentThreadId();
  PostThreadMessageW(self, WM_APP + 5, 50, 0);
  PostThreadMessageW(self, WM_APP + 9, 90, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_APP + 5);
  // With both bounds at WM_APP + 9 the older WM_APP + 5 is passed over and stays queued for the
  // next peek.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 9, WM_APP + 9, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 90u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 50u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, ManySendersOneReceiverFreeEveryPayloadOnce) {
  constexpr int kSenders = 4;
  constexpr int kEach = 200;
  std::atomic<int> received{0};
  TestThread receiver([&] {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      delete reinterpret_cast<Payload*>(msg.lParam);
      ++received;
    }
    return 0u;
  });
  std::atomic<int> refused{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) refused += PostPayload(receiver.id(), i) ? 0 : 1;
    });
  }
  // The quit may overtake some posts: whatever is left is freed by the end
  // of the receiver, whatever is refused by its sender.
  PostThreadMessageW(receiver.id(), WM_QUIT, 0, 0);
  for (auto& t : senders) t.join();
  receiver.Join();
  // All 800 payloads end in one of three ways: received, left in the queue, or refused. Those left
  // in the queue are in neither counter, which is why the next check is an upper bound and not an
  // equality.
  EXPECT_EQ(Payload::freed, kSenders * kEach);
  EXPECT_LE(received + refused, kSenders * kEach);
}

TEST_F(MessagesTest, PostedCallsRunOnTheTargetThreadWhenDispatched) {
  std::atomic<DWORD> ran_on{0};
  TestThread worker([&] {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0u;
  });
  ASSERT_TRUE(platform::PostCall(worker.id(), [&] { ran_on = GetCurrentThreadId(); }));
  // Queued behind the call, so the worker dispatches the call before its loop ends. The join then
  // makes ran_on final and ends the use of the captured reference.
  PostThreadMessageW(worker.id(), WM_QUIT, 0, 0);
  worker.Join();
  EXPECT_EQ(ran_on, worker.id());
}

TEST_F(MessagesTest, PostedCallsNeverRunAreFreed) {
  // The posted closure holds a copy of guard, so watch can expire only when that closure has been
  // destroyed as well as the local pointer.
  auto guard = std::make_shared<int>(0);
  std::weak_ptr<int> watch = guard;
  {
    TestThread worker([] { return 0u; });
    // Queued before the thread ends (or refused after): freed either way.
    platform::PostCall(worker.id(), [guard] {});
  }
  guard.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(platform::PostCall(0xFFFFFFF0u, [] {}));
}

TEST_F(MessagesTest, AForgedPostedCallMessageIsNotRun) {
  platform::EnsureMessageQueue();
  bool ran = false;
  std::function<void()> f = [&] { ran = true; };
  // Carries a pointer to a working closure but was built by hand instead of through PostCall, so
  // dispatching it must not call f.
  MSG forged{nullptr, 0xC0FF, 0, reinterpret_cast<LPARAM>(&f), 0, {}};
  DispatchMessageW(&forged);
  EXPECT_FALSE(ran);
}

}  // namespace
