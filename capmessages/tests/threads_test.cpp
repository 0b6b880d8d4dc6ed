// Message objects are created, filled and read on several threads at once
// (WireLink's senders, EventHub's receive thread); each object is used by one
// thread, and nothing they share may race.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capmessages/tests/com_test_support.h"
#include "xerces/xerces.h"

namespace cap_test {
namespace {

using namespace capmessages;

// Runs six threads that each make 100 received and 100 sent messages, and counts errors centrally
// because a worker thread has no other way to report them to the test.
TEST(CapThreads, FactoryAndWritersOnSeveralThreads) {
  // Taken before the threads start, so that the last check can tell whether the holds taken
  // meanwhile were given back.
  const long holds = platform::xerces::HoldCount();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // The thread number is copied because the loop goes on changing t. The counter is shared by
    // reference, which works because it is atomic and the joins come before it goes out of scope.
    threads.emplace_back([t, &failures] {
      ComPtr<IQVExecXMLHelper> helper;
      if (FAILED(helper.CreateInstance(kProgIdQVExecXMLHelper))) {
        ++failures;
        return;
      }
      for (int i = 0; i < 100; ++i) {
        // Thread and round make the text unique, such as 2-17 for thread 2 in round 17, so a value
        // from another thread's message would show as a mismatch.
        const std::wstring id = std::to_wstring(t) + L"-" + std::to_wstring(i);
        ComPtr<IQVExecMessage> received;
        if (FAILED(helper->FromXML(BStr(Received(L"callUpdate", L"<user><callId>" + id + L"</callId></user>")).Get(),
                                   &received))) {
          ++failures;
          continue;
        }
        ComPtr<IQVExecCallUpdate> update(received);
        BStr call_id;
        if (!update || FAILED(update->get_CallID(&call_id)) || call_id.Text() != id) ++failures;

        ComPtr<IQVExecUnRegister> sent;
        BStr xml;
        // The chain stops at the first failure, so ToXML runs only on an object that exists and
        // has its id.
        if (FAILED(sent.CreateInstance(kProgIdQVExecUnRegister)) || FAILED(sent->put_ApplicationID(BStr(id).Get())) ||
            FAILED(sent->ToXML(&xml)) ||
            xml.Text().find(L"<applicationId>" + id + L"</applicationId>") == std::wstring::npos) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(platform::xerces::HoldCount(), holds);
}

}  // namespace
}  // namespace cap_test
