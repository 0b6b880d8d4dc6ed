/*
 * Checks how a thread enters and leaves a COM apartment and what this does to its message queue.
 * Each test puts the apartment on a new thread, because apartment state and queues belong to a
 * thread and would otherwise carry over. Where the test thread posts to that apartment, an event
 * tells it that the thread id or window is ready. What the apartment thread recorded is read after
 * the join, when nothing can still write it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "com/creation.h"
#include "win32/tests/test_thread.h"
#include "win32/window.h"

namespace {

using platform::com::Apartment;
using platform::testing::TestThread;

TEST(Apartment, KindsAndModeChanges) {
  std::thread([] {
    EXPECT_EQ(platform::com::CurrentApartment(), Apartment::kNone);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // The refused call takes no reference, so the S_OK and S_FALSE results are the two that
    // CoUninitialize has to balance.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(platform::com::CurrentApartment(), Apartment::kMultithreaded);
    EXPECT_FALSE(platform::HasMessageQueue(GetCurrentThreadId()));  // an MTA thread needs no queue
    // The count goes from 2 to 1 and the thread keeps its apartment; the next call brings it to 0.
    CoUninitialize();
    EXPECT_EQ(platform::com::CurrentApartment(), Apartment::kMultithreaded);
    CoUninitialize();
    EXPECT_EQ(platform::com::CurrentApartment(), Apartment::kNone);
    // With the count at zero the thread may pick the other kind.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(platform::com::CurrentApartment(), Apartment::kSingleThreaded);
    CoUninitialize();
  }).join();
}

TEST(Apartment, SingleThreadedApartmentHasItsQueueBeforeItsLoopRuns) {
  std::atomic<DWORD> id{0};
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<UINT> got{0};
  std::thread sta([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    id = GetCurrentThreadId();
    SetEvent(entered);
    // Keeps the thread away from its first message call until the post is made, so the post
    // succeeds only if CoInitializeEx has already created the queue.
    WaitForSingleObject(go, INFINITE);
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) > 0) got = msg.message;
    CoUninitialize();
  });
  WaitForSingleObject(entered, INFINITE);
  EXPECT_TRUE(PostThreadMessageW(id, WM_APP + 2, 0, 0));
  SetEvent(go);
  sta.join();
  EXPECT_EQ(got, WM_APP + 2);
  CloseHandle(entered);
  CloseHandle(go);
}

LRESULT CALLBACK RecordProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    reinterpret_cast<std::vector<int>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->push_back(static_cast<int>(wparam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(Apartment, OneLoopServesPostedCallsAndWindowMessagesInOrder) {
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = RecordProc;
  wc.lpszClassName = L"ApartmentTestWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  std::vector<int> order;
  std::atomic<HWND> hwnd{nullptr};
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  TestThread sta([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND w = CreateWindowExW(0, L"ApartmentTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Must come before ready is signalled: RecordProc follows this pointer on the first WM_APP.
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&order));
    hwnd = w;
    SetEvent(ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    DestroyWindow(w);
    CoUninitialize();
    return 0u;
  });
  WaitForSingleObject(ready, INFINITE);
  PostMessageW(hwnd, WM_APP, 1, 0);
  // The call runs on the apartment's thread, as RecordProc does, so order is changed by one thread
  // and needs no lock.
  platform::PostCall(sta.id(), [&] { order.push_back(2); });
  PostMessageW(hwnd, WM_APP, 3, 0);
  // PostQuitMessage acts on the calling thread, so it has to travel as a call too.
  platform::PostCall(sta.id(), [] { PostQuitMessage(0); });
  sta.Join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  UnregisterClassW(L"ApartmentTestWindow", nullptr);
  CloseHandle(ready);
}

TEST(Apartment, LeavingTheApartmentDropsItsQueuedCalls) {
  bool ran = false;
  std::thread([&] {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The closure takes the last strong reference, so watch expires when the queued call is
    // destroyed, run or not.
    platform::PostCall(GetCurrentThreadId(), [&ran, t = std::move(token)] { ran = true; });
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    CoUninitialize();
    // The call went with the apartment; the thread's own messages stay.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(watch.expired());
  }).join();
  EXPECT_FALSE(ran);
}

}  // namespace
