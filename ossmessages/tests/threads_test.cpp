// Messages are created, filled, parsed and released on several threads at
// once; the XML library's set-up is shared by all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "com/support.h"
#include "ossmessages/oss_classes.h"
#include "ossmessages/oss_requests.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;

// The wide text has no XML declaration, so it makes no claim about an encoding. It holds exactly
// one user, the count checked in each round.
const wchar_t kAnswer[] =
    L"<KestrovaDocument protocol=\"OSSP\" version=\"13.0\"><command commandType=\"getUserList\">"
    L"<transactionId>1</transactionId><result>Success</result><commandData><user><userId>u1</userId></user>"
    L"</commandData></command></KestrovaDocument>";

// Messages live for one round only, so the number alive can fall to zero and rise again while
// other threads are at work. That puts set-up and tear-down under contention during the 6 * 40 =
// 240 rounds.
TEST(OssThreads, MessagesOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the thread
    // runs.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        COSSRequestGetUserCallLogs request;
        // A user id per thread would reveal text leaking from one thread's document into
        // another's.
        request.userId = "u" + std::to_string(t);
        if (request.ToXML().find("<userId>u" + std::to_string(t) + "</userId>") == std::string::npos) ++failures;

        ComPtr<IQVProvXMLHelper> helper;
        if (FAILED(helper.CreateInstance(L"OssMessages.QVProvXMLHelper"))) {
          ++failures;
          continue;
        }
        ComPtr<IQVProvMessage> message;
        BStr text(kAnswer);
        ComPtr<IQVProvUsers> users;
        LONG count = 0;
        ComPtr<IQVProvResponseGetUserList> list;
        // The order matters: each call needs the pointer obtained by the one before, and the chain
        // stops at the first failure. A null list means that the parsed message does not offer the
        // user list interface.
        if (FAILED(helper->FromXML(text.Get(), &message)) || !(list = ComPtr<IQVProvResponseGetUserList>(message)) ||
            FAILED(list->get_UserList(&users)) || FAILED(users->get_Count(&count)) || count != 1) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
