/*
 * Checks hidden windows: creation and destruction, sending and posting, timers and hot keys, and
 * the rule that a window belongs to the thread that made it. The fixture registers one class whose
 * procedure records messages in the Seen object behind g_seen and then sets its event. Tests
 * either drive a window on their own thread by peeking, or use WindowThread, which runs a loop
 * elsewhere, and wait for that event before reading the record. Timers run on a manual clock, so a
 * loop must be blocked on it before time is advanced.
 */
#include "win32/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "win32/clock.h"
#include "win32/tests/test_thread.h"

namespace {

using platform::testing::TestThread;

// What the test window procedure saw, shared by all test windows.
struct Seen {
  // Guards the two vectors, which window threads fill while the test thread reads them.
  std::mutex mutex;
  std::vector<std::pair<UINT, WPARAM>> messages;
  std::vector<DWORD> threads;
  HANDLE signal = nullptr;
  void Note(UINT m, WPARAM w) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      messages.emplace_back(m, w);
      threads.push_back(GetCurrentThreadId());
    }
    // Set after the record is stored, so a woken test finds it there, and outside the lock, so
    // that test can take the mutex at once.
    if (signal) SetEvent(signal);
  }
  size_t Count(UINT m) {
    // Takes the mutex itself, so calling this while already holding it would deadlock.
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (auto& [msg, w] : messages) n += msg == m;
    return n;
  }
};
// The window procedure is a plain function with no fixture pointer, so it reaches the record
// through this global. It must stay set for as long as a test window can receive messages.
Seen* g_seen = nullptr;

constexpr UINT kPing = WM_APP + 3;
constexpr UINT kRefuseCreate = 0x7001;  // lpCreateParams value that refuses

LRESULT CALLBACK TestProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
      // Returning -1 from WM_CREATE makes CreateWindowExW destroy the window and return null. Any
      // other parameter is kept as the window's user data.
      if (reinterpret_cast<uintptr_t>(cs->lpCreateParams) == kRefuseCreate) return -1;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_DESTROY:
    case WM_TIMER:
    case WM_HOTKEY:
    case kPing:
      g_seen->Note(message, wparam);
      // Doubling the argument gives a sender something to check: 21 comes back as 42, whereas a
      // message that never arrived gives 0.
      if (message == kPing) return static_cast<LRESULT>(wparam * 2);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    // Auto-reset, so each wait uses up one signal and a test can wait again for the next message.
    seen_.signal = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_seen = &seen_;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TestHiddenWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }
  void TearDown() override {
    // Works only when no window of the class is left. WindowThread objects are locals of the test
    // body and have ended by now.
    UnregisterClassW(L"TestHiddenWindow", GetModuleHandleW(nullptr));
    g_seen = nullptr;
    CloseHandle(seen_.signal);
    platform::InstallClock(nullptr);
  }
  static HWND Create(LPVOID param = nullptr) {
    // The class was registered as TestHiddenWindow; creating by the lower-case name relies on
    // class names being matched without regard to case.
    return CreateWindowExW(0, L"testhiddenwindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), param);
  }
  // Runs a message loop on a thread of its own with one window.
  struct WindowThread {
    std::atomic<HWND> hwnd{nullptr};
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<void(HWND)> setup;
    // Must stay the last member: members are initialised in order of declaration, and this thread
    // starts at once and uses the three above.
    TestThread thread{[this] {
      HWND w = Create();
      // Runs on the window's own thread before its loop starts, so timers and hot keys belong to
      // the thread that will handle them.
      if (setup) setup(w);
      hwnd = w;
      // Comes after hwnd is stored, so once the constructor's wait returns, the handle can be
      // used.
      SetEvent(ready);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      return 0u;
    }};
    explicit WindowThread(std::function<void(HWND)> s = nullptr) : setup(std::move(s)) {
      WaitForSingleObject(ready, INFINITE);
    }
    ~WindowThread() {
      // Posted to the thread and not to the window, so it ends the loop even if the window is
      // gone. The event is closed after the join because the thread uses it.
      PostThreadMessageW(thread.id(), WM_QUIT, 0, 0);
      thread.Join();
      CloseHandle(ready);
    }
  };

  platform::ManualClock clock_;
  Seen seen_;
};

TEST_F(WindowTest, CreateSendAndDestroyOnTheOwningThread) {
  int tag = 0;
  HWND hwnd = Create(&tag);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&tag));
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  EXPECT_EQ(SendMessageW(hwnd, kPing, 21, 0), 42);
  // A class with a live window cannot go away.
  EXPECT_FALSE(UnregisterClassW(L"TestHiddenWindow", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(seen_.Count(WM_DESTROY), 1u);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(DestroyWindow(hwnd));
  // A delivered ping would answer 2; 0 shows that the destroyed window's procedure was not called.
  EXPECT_EQ(SendMessageW(hwnd, kPing, 1, 0), 0);
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindow) {
  EXPECT_EQ(Create(reinterpret_cast<LPVOID>(kRefuseCreate)), nullptr);
  // Success doubles as the proof, since a class with a live window refuses to be unregistered.
  EXPECT_TRUE(UnregisterClassW(L"TestHiddenWindow", nullptr));  // no window of the class left
  WNDCLASSEXW wc{sizeof wc, 0, TestProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, L"TestHiddenWindow",
                 nullptr};
  ASSERT_NE(RegisterClassExW(&wc), 0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, HandlesAreNeverReused) {
  std::set<HWND> handles;
  for (int i = 0; i < 50; ++i) {
    HWND hwnd = Create();
    // Each window is destroyed before the next is created, so a recycled handle would already be
    // in the set and the insertion would fail.
    ASSERT_TRUE(handles.insert(hwnd).second);
    DestroyWindow(hwnd);
  }
}

TEST_F(WindowTest, PostMessageIsDeliveredOnTheOwningThread) {
  WindowThread owner;
  ASSERT_TRUE(PostMessageW(owner.hwnd, kPing, 5, 0));
  // Wait first, lock second: Note needs the mutex to record the message, so holding it during the
  // wait would deadlock.
  WaitForSingleObject(seen_.signal, INFINITE);
  std::lock_guard<std::mutex> lock(seen_.mutex);
  ASSERT_EQ(seen_.threads.size(), 1u);
  EXPECT_EQ(seen_.threads[0], owner.thread.id());
}

TEST_F(WindowTest, OnlyTheOwnerSendsToOrDestroysAWindow) {
  WindowThread owner;
  // A send from another thread is not forwarded to the owner. It returns 0, where a delivered ping
  // would return 8; posting is the way across threads.
  EXPECT_EQ(SendMessageW(owner.hwnd, kPing, 4, 0), 0);
  EXPECT_FALSE(DestroyWindow(owner.hwnd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(owner.hwnd));
}

TEST_F(WindowTest, WindowsOfAnEndedThreadAreGone) {
  HWND hwnd;
  {
    WindowThread owner;
    // Copied out because the scope's end stops and joins the owning thread, and with it the
    // window.
    hwnd = owner.hwnd;
  }
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessageW(hwnd, kPing, 1, 0));
}

int g_window_payloads_freed = 0;

TEST_F(WindowTest, MessagesPostedToADestroyedWindowAreFreed) {
  g_window_payloads_freed = 0;
  HWND hwnd = Create();
  auto deleter = [](UINT, WPARAM, LPARAM l) {
    delete reinterpret_cast<int*>(l);
    ++g_window_payloads_freed;
  };
  // The payload goes with the window's message, so destroying the window has to run the deleter
  // for it exactly once.
  ASSERT_TRUE(platform::PostMessageWithPayload(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new int(1)), deleter));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));  // not the window's: stays
  DestroyWindow(hwnd);
  EXPECT_EQ(g_window_payloads_freed, 1);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_APP);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, TimerFiresWhenVirtualTimePassesItsPeriod) {
  WindowThread owner([](HWND w) { SetTimer(w, 7, 1000, nullptr); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));  // the loop waits for the timer
  clock_.Advance(999);
  EXPECT_EQ(seen_.Count(WM_TIMER), 0u);
  clock_.Advance(1);
  WaitForSingleObject(seen_.signal, INFINITE);
  EXPECT_EQ(seen_.Count(WM_TIMER), 1u);
  {
    std::lock_guard<std::mutex> lock(seen_.mutex);
    EXPECT_EQ(seen_.messages.back(), std::make_pair(WM_TIMER, WPARAM{7}));
  }
  // A late loop gets one WM_TIMER, not one per missed period.
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // Five periods pass in one step while the loop is blocked. The total rises from 1 to 2, not to
  // 6.
  clock_.Advance(5000);
  WaitForSingleObject(seen_.signal, INFINITE);
  // Waiting until the loop blocks again gives any surplus WM_TIMER the chance to be counted before
  // the check.
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(seen_.Count(WM_TIMER), 2u);
}

TEST_F(WindowTest, KilledTimerStaysQuiet) {
  MSG msg;
  HWND hwnd = Create();
  ASSERT_EQ(SetTimer(hwnd, 1, 100, nullptr), 1u);
  // This thread has no loop running; the due timer turns up as a message when the queue is next
  // peeked.
  clock_.Advance(100);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // next period not yet
  EXPECT_TRUE(KillTimer(hwnd, 1));
  EXPECT_FALSE(KillTimer(hwnd, 1));
  // Ten periods of the killed timer, none of which may produce a message.
  clock_.Advance(1000);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);
}

int g_timer_proc_calls = 0;

TEST_F(WindowTest, ThreadTimerCallsItsProcedureWhenDispatched) {
  g_timer_proc_calls = 0;
  // With no window the id passed in is not used, so the returned one must be kept for KillTimer. A
  // lambda with captures cannot become a plain function pointer, hence the global counter.
  const UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++g_timer_proc_calls; });
  ASSERT_NE(id, 0u);
  clock_.Advance(50);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, id);
  DispatchMessageW(&msg);
  EXPECT_EQ(g_timer_proc_calls, 1);
  KillTimer(nullptr, id);
  DispatchMessageW(&msg);  // the timer is gone: its procedure is not called
  EXPECT_EQ(g_timer_proc_calls, 1);
}

TEST_F(WindowTest, HotKeyPressReachesTheRegisteringWindow) {
  WindowThread owner([](HWND w) { RegisterHotKey(w, 10000, MOD_SHIFT | MOD_WIN, 'Z'); });
  // Shift+Win+X was never registered, so the press reports false.
  EXPECT_FALSE(platform::PressHotKey(MOD_SHIFT | MOD_WIN, 'X'));
  ASSERT_TRUE(platform::PressHotKey(MOD_SHIFT | MOD_WIN, 'Z'));
  WaitForSingleObject(seen_.signal, INFINITE);
  std::lock_guard<std::mutex> lock(seen_.mutex);
  EXPECT_EQ(seen_.messages.back(), std::make_pair(WM_HOTKEY, WPARAM{10000}));
}

TEST_F(WindowTest, HotKeyCombinationBelongsToOneWindow) {
  HWND a = Create();
  HWND b = Create();
  EXPECT_TRUE(RegisterHotKey(a, 1, MOD_CONTROL, 'Q'));
  // MOD_NOREPEAT is not part of the combination: Ctrl+Q with it still collides with Ctrl+Q without
  // it.
  EXPECT_FALSE(RegisterHotKey(b, 2, MOD_CONTROL | MOD_NOREPEAT, 'Q'));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  DestroyWindow(a);  // frees the combination
  EXPECT_TRUE(RegisterHotKey(b, 2, MOD_CONTROL, 'Q'));
  EXPECT_TRUE(UnregisterHotKey(b, 2));
  // The combination has no owner any more, so the press finds no window.
  EXPECT_FALSE(platform::PressHotKey(MOD_CONTROL, 'Q'));
  DestroyWindow(b);
}

}  // namespace
