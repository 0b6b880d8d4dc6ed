// The pause after a connection failure, on virtual time: the controller runs on
// a thread of its own, as on the adapter's thread, while the test moves the
// clock.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "callpane/framework/tests/controller_fixture.h"

namespace cti_test {
namespace {

// Keeps the documents that the controller's thread sends.
struct LockedCallback : ICTIAdapterCallback {
  void SendUIXML(std::wstring xml) override {
    std::lock_guard<std::mutex> lock(mutex);
    documents.push_back(std::move(xml));
  }
  std::wstring Last() {
    std::lock_guard<std::mutex> lock(mutex);
    return documents.empty() ? L"" : documents.back();
  }
  std::mutex mutex;
  std::vector<std::wstring> documents;
};

TEST(ConnectionPause, TheNextAttemptComesTwoSecondsAfterTheFailure) {
  platform::ManualClock clock;
  platform::InstallClock(&clock);
  LockedCallback callback;
  std::vector<DWORD> ticks;
  bool connected = false;
  std::thread adapter([&] {
    AdapterUI ui(&callback, 1);
    ui.CreateControls();
    ui.failures = 1;
    CTIStringMap params{{L"K", L"V"}};
    ui.CTIConnect(params);
    while (DispatchOne()) {
    }
    ticks = ui.connect_ticks;
    connected = ui.IsConnected();
  });

  // In the pause: the failure is shown and nothing else happens.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_EQ(AttributeAt(callback.Last(), L"/*/CTIStaticText", L"ID"), L"CONNECTION_FAILED");
  clock.Advance(1999);
  EXPECT_EQ(clock.Waiters(), 1u);
  EXPECT_EQ(AttributeAt(callback.Last(), L"/*/CTIProgressBar", L"ID"), std::nullopt);
  clock.Advance(1);
  adapter.join();

  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[1] - ticks[0], 2000u);
  EXPECT_TRUE(connected);
  platform::InstallClock(nullptr);
}

}  // namespace
}  // namespace cti_test
