/*
 * Checks the messages between the main thread and the worker: that each reaches its handler on the
 * right thread, in the order posted and with its payload, and that payloads are freed even when
 * nobody handles them. A payload passes as a heap object from the poster through a thread's queue
 * to the receiver. The fixture therefore notes how many such objects live before a test and
 * compares after the module has ended. Shutdown is posted to the main thread alone, which ends the
 * worker in turn.
 */
#include <gtest/gtest.h>

#include <thread>

#include "pagebridge/tests/module_fixture.h"

namespace {

using namespace pagebridge_test;

class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters span the whole process, so the test compares with the numbers found at its
    // start and does not expect zero.
    shared_before_ = SharedText::Live();
    requests_before_ = CUpdateSidRequest::Live();
    commands_before_ = CAdapterCommand::Live();
  }
  // Every payload made in the test has been freed (and, with the sanitizers,
  // freed once).
  void ExpectPayloadsFreed() {
    // Valid only after the module's thread has been joined: until then the watcher's own texts are
    // still counted. The plain strings of an adapter-info message have no counter, so these checks
    // do not cover them.
    EXPECT_EQ(SharedText::Live(), shared_before_);
    EXPECT_EQ(CUpdateSidRequest::Live(), requests_before_);
    EXPECT_EQ(CAdapterCommand::Live(), commands_before_);
  }
  // The signal queues behind everything the test has posted to the main thread, so those messages
  // are handled first and the journal is complete on return.
  void Shutdown(ModuleThread& main) {
    PostSignal(main.id(), kMsgShutdown);
    main.Join();
  }

  Journal journal_;
  Hooks hooks_;
  int shared_before_ = 0;
  int requests_before_ = 0;
  int commands_before_ = 0;
};

TEST_F(ProtocolTest, EachMainThreadMessageReachesItsHandlerWithItsPayload) {
  ModuleThread main(journal_, hooks_);
  WaitForStart(journal_);
  const DWORD to = main.id();
  // One refresh leads to two handler calls, first dropping the revoked browsers, then updating the
  // rest. The six posts here thus give seven entries, and the shutdown adds three, which makes the
  // ten expected below.
  ASSERT_TRUE(PostSignal(to, kMsgRefreshPages));
  ASSERT_TRUE(PostSignal(to, kMsgShowPopupMenu));
  ASSERT_TRUE(PostSharedText(to, kMsgSoftphoneDocument, std::make_unique<SharedText>(L"<CTIUserInterface/>")));
  // The version is posted before the name, but the handler receives the name first.
  ASSERT_TRUE(PostAdapterInfo(to, std::make_unique<std::wstring>(L"2.0"), std::make_unique<std::wstring>(L"Quaventa")));
  // Empty strings are still a payload, so the handler is called with empty texts, unlike the null
  // case tested further down.
  ASSERT_TRUE(PostAdapterInfo(to, std::make_unique<std::wstring>(), std::make_unique<std::wstring>()));
  ASSERT_TRUE(PostSharedText(to, kMsgErrorHtml, std::make_unique<SharedText>(L"<div class=\"ctiSoftphone ctierror\"/>")));
  Shutdown(main);

  std::vector<Entry> seen;
  for (const Entry& e : journal_.Entries()) {
    // Leaves out the entries about the module's life and the worker's ExitAdapter, which would
    // fail the check for the main thread below.
    if (e.what == L"watcher created" || e.what == L"ExitAdapter" || e.what == L"ExitAdapter done" ||
        e.what == L"watcher deleted" || e.what == L"loop ended" || e.what == L"module ended") {
      continue;
    }
    EXPECT_EQ(e.thread, main.id()) << platform::WideToUtf8(e.what);
    seen.push_back(e);
  }
  const std::vector<std::pair<std::wstring, std::wstring>> want = {
      {L"RemoveRevokedBrowsers", L""},
      {L"UpdateAllBrowsers", L""},
      {L"ShowPopupMenu", L""},
      {L"OnUIRefresh", L"<CTIUserInterface/>"},
      {L"SetAdapterInfo", L"Quaventa"},
      {L"SetAdapterInfo", L""},
      {L"ShowErrorHtml", L"<div class=\"ctiSoftphone ctierror\"/>"},
      // Shutdown:
      {L"OnUIRefresh", L""},
      {L"RemoveRevokedBrowsers", L""},
      {L"UpdateAllBrowsers", L""},
  };
  // An ASSERT, because the loop below indexes both lists by the same number.
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].what, want[i].first) << i;
    EXPECT_EQ(seen[i].a, want[i].second) << i;
  }
  EXPECT_EQ(seen[4].b, L"2.0");  // name, then version
  ExpectPayloadsFreed();
}

TEST_F(ProtocolTest, EachWorkerMessageReachesItsHandlerWithItsPayload) {
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  // The request takes the session id and then the instance URL; the handler gets them the other
  // way round.
  ASSERT_TRUE(PostUpdateSid(worker, std::make_unique<CUpdateSidRequest>(L"SID1", L"https://na1.cirrela.com", nullptr)));
  // Only this exact spelling becomes a Restart call. The lower-case one after it goes to the
  // adapter like any other command.
  ASSERT_TRUE(PostAdapterCommand(worker, std::make_unique<CAdapterCommand>(L"RESTART")));
  ASSERT_TRUE(PostAdapterCommand(worker, std::make_unique<CAdapterCommand>(L"restart")));  // case matters
  ASSERT_TRUE(PostAdapterCommand(
      worker, std::make_unique<CAdapterCommand>(L"DIAL", CTIStringMap{{L"NUMBER", L"4155551212"}, {L"LINE", L"1"}})));
  // The worker gets its end signal only once the main thread shuts down, so that signal queues
  // behind these four messages.
  Shutdown(main);

  std::vector<Entry> seen;
  for (const Entry& e : journal_.Entries()) {
    if (e.what == L"UpdateSid" || e.what == L"Restart" || e.what == L"SendAdapterCommand" || e.what == L"ExitAdapter") {
      EXPECT_EQ(e.thread, worker) << platform::WideToUtf8(e.what);
      seen.push_back(e);
    }
  }
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].what, L"UpdateSid");
  EXPECT_EQ(seen[0].a, L"https://na1.cirrela.com");
  EXPECT_EQ(seen[0].b, L"SID1");
  EXPECT_EQ(seen[1].what, L"Restart");
  EXPECT_EQ(seen[2].what, L"SendAdapterCommand");
  EXPECT_EQ(seen[2].a, L"restart");
  EXPECT_EQ(seen[3].a, L"DIAL");
  EXPECT_EQ(seen[3].b, L"LINE=1;NUMBER=4155551212;");  // parameters sorted by name
  EXPECT_EQ(seen[4].what, L"ExitAdapter");
  ExpectPayloadsFreed();
}

TEST_F(ProtocolTest, MessagesWithoutTheirPayloadAreSkipped) {
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  // Posts raw messages with both parameters zero, past the helpers that would attach a payload.
  // The loops must skip them and keep running, or the shutdown below would not complete.
  PostThreadMessageW(worker, kMsgUpdateSid, 0, 0);
  PostThreadMessageW(worker, kMsgAdapterCommand, 0, 0);
  PostThreadMessageW(main.id(), kMsgSoftphoneDocument, 0, 0);
  PostThreadMessageW(main.id(), kMsgErrorHtml, 0, 0);
  // One of the two strings missing: the other is still freed.
  PostThreadMessageW(main.id(), kMsgAdapterInfo, 0, reinterpret_cast<LPARAM>(new std::wstring(L"name")));
  Shutdown(main);
  EXPECT_EQ(journal_.Count(L"UpdateSid"), 0u);
  EXPECT_EQ(journal_.Count(L"Restart") + journal_.Count(L"SendAdapterCommand"), 0u);
  EXPECT_EQ(journal_.Count(L"OnUIRefresh"), 1u);  // the shutdown's own
  EXPECT_EQ(journal_.Count(L"ShowErrorHtml"), 0u);
  EXPECT_EQ(journal_.Count(L"SetAdapterInfo"), 0u);
}

TEST_F(ProtocolTest, PostsToAnEndedOrQueuelessThreadFailAndFreeThePayload) {
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  Shutdown(main);
  // Both threads have ended by now, since the main thread leaves its loop only after the worker.
  // Each post must report failure and free what it was given.
  EXPECT_FALSE(PostUpdateSid(worker, std::make_unique<CUpdateSidRequest>(L"S", L"I", nullptr)));
  EXPECT_FALSE(PostAdapterCommand(worker, std::make_unique<CAdapterCommand>(L"UPDATE_XML")));
  EXPECT_FALSE(PostSharedText(main.id(), kMsgSoftphoneDocument, std::make_unique<SharedText>(L"<x/>")));
  EXPECT_FALSE(PostAdapterInfo(main.id(), std::make_unique<std::wstring>(L"v"), std::make_unique<std::wstring>(L"n")));

  std::atomic<DWORD> queueless{0};
  // A thread gets a message queue only when it first uses a message function, and this one calls
  // none. The gate keeps it alive during the posts, so they fail for want of a queue and not
  // because the thread is gone.
  Gate done;
  std::thread plain([&] {
    queueless = GetCurrentThreadId();
    done.Pass();
  });
  while (queueless == 0) std::this_thread::yield();
  EXPECT_FALSE(PostUpdateSid(queueless, std::make_unique<CUpdateSidRequest>(L"S", L"I", nullptr)));
  EXPECT_FALSE(PostSharedText(queueless, kMsgErrorHtml, std::make_unique<SharedText>(L"<div/>")));
  done.Open();
  plain.join();
  ExpectPayloadsFreed();
}

TEST_F(ProtocolTest, WorkerMessagesQueuedBehindItsEndAreDroppedAndFreed) {
  Gate release;
  // Holds the worker in its first message, so that everything posted next is sure to be in the
  // queue before the end signal is read.
  hooks_.update_sid = [&](RecordingWatcher&) { release.Pass(); };
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  PostUpdateSid(worker, std::make_unique<CUpdateSidRequest>(L"S1", L"I", nullptr));
  journal_.WaitFor(L"UpdateSid");
  // The queue now holds the end signal and, after the loop, six more messages behind it. These
  // posts go to a living thread with a queue, so freeing them falls to the ending worker, not to
  // the failed-post path.
  PostSignal(worker, kMsgEndWorker);
  for (int i = 0; i < 3; ++i) {
    PostUpdateSid(worker, std::make_unique<CUpdateSidRequest>(L"later", L"I", nullptr));
    PostAdapterCommand(worker, std::make_unique<CAdapterCommand>(L"UPDATE_XML"));
  }
  release.Open();
  journal_.WaitFor(L"ExitAdapter done");
  Shutdown(main);  // the worker has ended already: the module does not wait for it
  EXPECT_EQ(journal_.Count(L"UpdateSid"), 1u);
  EXPECT_EQ(journal_.Count(L"SendAdapterCommand"), 0u);
  // The module's own shutdown follows, yet the adapter is told to exit just once.
  EXPECT_EQ(journal_.Count(L"ExitAdapter"), 1u);
  ExpectPayloadsFreed();
}

TEST_F(ProtocolTest, DocumentsArrivingWhileTheWatcherGoesAreFreedUnused) {
  Gate release;
  // Keeps the main thread waiting for the worker, so that the posts below land in a queue whose
  // loop will not read them.
  hooks_.exit_adapter = [&] { release.Pass(); };
  ModuleThread main(journal_, hooks_);
  WaitForStart(journal_);
  PostSignal(main.id(), kMsgShutdown);
  journal_.WaitFor(L"ExitAdapter");
  // Raised by the adapter during its shutdown: the main thread is waiting for
  // the worker, and its loop ends before it would get to these.
  PostSharedText(main.id(), kMsgSoftphoneDocument, std::make_unique<SharedText>(L"<CTIUserInterface/>"));
  PostSharedText(main.id(), kMsgErrorHtml, std::make_unique<SharedText>(L"<div/>"));
  PostAdapterInfo(main.id(), std::make_unique<std::wstring>(), std::make_unique<std::wstring>());
  release.Open();
  main.Join();
  EXPECT_EQ(journal_.Count(L"OnUIRefresh"), 1u);  // only the shutdown's empty document
  EXPECT_EQ(journal_.Count(L"ShowErrorHtml"), 0u);
  EXPECT_EQ(journal_.Count(L"SetAdapterInfo"), 0u);
  ExpectPayloadsFreed();
}

// A posted closure is none of the messages the loops handle themselves, so it runs only if each
// loop passes the rest on to be dispatched.
TEST_F(ProtocolTest, OtherMessagesAreDispatched) {
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  Gate on_main, on_worker;
  DWORD main_ran = 0, worker_ran = 0;
  platform::PostCall(main.id(), [&] {
    main_ran = GetCurrentThreadId();
    on_main.Open();
  });
  platform::PostCall(worker, [&] {
    worker_ran = GetCurrentThreadId();
    on_worker.Open();
  });
  // Both gates are passed before the ids are read and before the shutdown, as the closures write
  // to locals of this test and must have run by then.
  on_main.Pass();
  on_worker.Pass();
  EXPECT_EQ(main_ran, main.id());
  EXPECT_EQ(worker_ran, worker);
  Shutdown(main);
}

}  // namespace
