/*
 * Runs a whole module on a thread of its own and checks, from outside, what its start, its
 * shutdown and a refused second start leave behind. A test builds a ModuleThread over a journal
 * and hooks, waits for the "watcher created" entry to learn the worker's id, then posts signals or
 * closures to either thread. Hooks that wait on a Gate hold the worker at a known point, so the
 * order of the two threads can be checked without sleeping. The final checks come after Join, when
 * the journal is complete.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "callpane/framework/logger.h"
#include "com/creation.h"
#include "com/object.h"
#include "pagebridge/tests/module_fixture.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace {

using namespace pagebridge_test;
using platform::com::Apartment;

// A missing path or any other stat failure counts as "no directory"; stat follows symbolic links,
// so a link to a folder passes.
bool IsDirectory(const std::wstring& path) {
  struct stat st {};
  return stat(platform::WideToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a closure on a thread through its message loop and waits for it.
void RunOn(DWORD thread, const std::function<void()>& work) {
  // The posted closure uses this frame's locals and the caller's by reference, so the function may
  // return only after it has run. Called on the target thread itself, it would wait for ever, as
  // that thread could not get back to its loop.
  Gate done;
  ASSERT_TRUE(platform::PostCall(thread, [&] {
    work();
    done.Open();
  }));
  done.Pass();
}

// The journal and hooks belong to the fixture, so they outlive the ModuleThread a test body holds
// as a local and whose threads use them by reference. Hooks are set before the ModuleThread is
// built, because the worker reads them without a lock.
class ModuleTest : public ::testing::Test {
 protected:
  // The tray records are kept outside the fixture, so without this a test would also see what an
  // earlier one left there.
  void SetUp() override { platform::shell::ClearShellJournals(); }
  Journal journal_;
  Hooks hooks_;
};

TEST_F(ModuleTest, StartBringsUpLoggerTrayIconFoldersMenuAndWorker) {
  ModuleThread main(journal_, hooks_);
  ASSERT_TRUE(main.first_instance());
  const DWORD worker = WaitForStart(journal_);

  EXPECT_NE(GetLogger(), nullptr);
  EXPECT_EQ(GetLogger()->GetKind(), kPageBridgeLog);

  auto icons = platform::shell::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, kTrayTooltip);
  EXPECT_EQ(icons[0].callback_message, WM_USER);
  EXPECT_EQ(platform::shell::IconResourceId(icons[0].icon), kTrayIconResource);
  EXPECT_EQ(GetWindowThreadProcessId(icons[0].hwnd, nullptr), main.id());  // the tray window is the main thread's

  const std::wstring app_data = platform::AppDataDirectory();
  EXPECT_TRUE(IsDirectory(app_data + L"/cirrelacorp/CTI"));

  // The closure keeps the module's thread inside its loop, the only time and place where module()
  // may be used; once the loop has ended it returns null.
  RunOn(main.id(), [&] {
    HMENU popup = GetSubMenu(main.module()->GetTrayMenu(), 0);
    std::vector<std::wstring> items;
    for (const auto& item : platform::shell::DescribeMenu(popup)) items.push_back(item.text);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Logging...", L"About...", L"", L"Exit"}));
  });

  // The two apartments: the main thread single-threaded, the worker multithreaded.
  Apartment main_apartment = Apartment::kNone, worker_apartment = Apartment::kNone;
  // An apartment belongs to the thread that asks, so each thread has to be asked on itself.
  // RunOn's wait makes the plain variables readable here afterwards.
  RunOn(main.id(), [&] { main_apartment = platform::com::CurrentApartment(); });
  RunOn(worker, [&] { worker_apartment = platform::com::CurrentApartment(); });
  EXPECT_EQ(main_apartment, Apartment::kSingleThreaded);
  EXPECT_EQ(worker_apartment, Apartment::kMultithreaded);
  EXPECT_NE(worker, main.id());

  // A click on the icon reaches the module's tray handler on the main thread.
  ASSERT_TRUE(platform::shell::ClickTrayIcon(icons[0].hwnd, 0, WM_RBUTTONUP));
  const Entry click = journal_.WaitFor(L"OnTrayNotify");
  EXPECT_EQ(click.thread, main.id());
  // The recorder keeps only lparam, which carries the mouse message: WM_RBUTTONUP is 0x0205, so
  // the text is "517".
  EXPECT_EQ(click.a, std::to_wstring(WM_RBUTTONUP));

  PostSignal(main.id(), kMsgShutdown);
  main.Join();
}

// Holds the worker inside ExitAdapter, which stretches the moment the main thread spends waiting
// for it long enough to be looked at.
TEST_F(ModuleTest, ShutdownRunsInOrderAndTheMainThreadWaitsForTheWorker) {
  Gate release;
  size_t icons_while_worker_busy = 0;
  // Runs on the worker. The count is written before the gate and read only after Join, so it needs
  // no lock.
  hooks_.exit_adapter = [&] {
    icons_while_worker_busy = platform::shell::TrayIcons().size();
    release.Pass();
  };
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  HMENU menu = nullptr;
  // The handle is kept past the module's end, to show with IsMenu that the menu was destroyed.
  RunOn(main.id(), [&] { menu = main.module()->GetTrayMenu(); });

  PostSignal(main.id(), kMsgShutdown);
  const Entry exit = journal_.WaitFor(L"ExitAdapter");
  EXPECT_EQ(exit.thread, worker);
  // The main thread is held until the worker is done: the watcher lives on.
  EXPECT_FALSE(journal_.Has(L"watcher deleted"));
  // A timeout of zero only polls: WAIT_TIMEOUT means the main thread has not ended. With the gate
  // still shut the worker cannot finish, so a module that waits for it cannot fail this by bad
  // timing.
  EXPECT_EQ(WaitForSingleObject(main.handle(), 0), WAIT_TIMEOUT);
  release.Open();
  main.Join();

  // Both threads write to one journal under one lock, so their entries have a single order that
  // can be compared across threads.
  EXPECT_EQ(journal_.Order({L"OnUIRefresh", L"RemoveRevokedBrowsers", L"UpdateAllBrowsers", L"ExitAdapter",
                            L"ExitAdapter done", L"watcher deleted", L"loop ended"}),
            (std::vector<std::wstring>{L"OnUIRefresh", L"RemoveRevokedBrowsers", L"UpdateAllBrowsers", L"ExitAdapter",
                                       L"ExitAdapter done", L"watcher deleted", L"loop ended"}));
  auto entries = journal_.Entries();
  for (const Entry& e : entries) {
    if (e.what == L"OnUIRefresh") {
      EXPECT_EQ(e.a, L"");  // every page's softphone emptied
    }
    if (e.what == L"OnUIRefresh" || e.what == L"UpdateAllBrowsers" || e.what == L"watcher deleted") {
      EXPECT_EQ(e.thread, main.id());
    }
  }
  // The recorder's destructor runs before its base class's, so "worker ended" shows that the wait
  // was over before the deletion of the watcher began.
  EXPECT_EQ(journal_.WaitFor(L"watcher deleted").a, L"worker ended");
  EXPECT_EQ(icons_while_worker_busy, 1u);  // the icon goes only after the worker
  EXPECT_TRUE(platform::shell::TrayIcons().empty());
  auto tray = platform::shell::TrayJournal();
  ASSERT_FALSE(tray.empty());
  EXPECT_EQ(tray.back().operation, NIM_DELETE);
  EXPECT_FALSE(IsMenu(menu));
}

// Shutdown must not overtake work in progress: the held UpdateSid has to finish before the adapter
// is told to exit.
TEST_F(ModuleTest, ExitWhileTheWorkerIsBusyWaitsForThatWorkFirst) {
  Gate release;
  hooks_.update_sid = [&](RecordingWatcher&) { release.Pass(); };
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  ASSERT_TRUE(PostUpdateSid(worker, std::make_unique<CUpdateSidRequest>(L"SID", L"https://na1.cirrela.com", nullptr)));
  journal_.WaitFor(L"UpdateSid");  // the worker is in the middle of creating an adapter
  PostSignal(main.id(), kMsgShutdown);
  // In an orderly shutdown this is the main thread's last entry before the watcher goes, so the
  // shutdown is well under way here.
  journal_.WaitFor(L"UpdateAllBrowsers");
  // The worker handles one message at a time, so ExitAdapter cannot begin while UpdateSid is held
  // at the gate.
  EXPECT_FALSE(journal_.Has(L"ExitAdapter"));
  release.Open();
  main.Join();
  EXPECT_EQ(journal_.Order({L"UpdateSid done", L"ExitAdapter done", L"watcher deleted"}),
            (std::vector<std::wstring>{L"UpdateSid done", L"ExitAdapter done", L"watcher deleted"}));
}

// A stand-in for the CRM desktop session: notes where its last reference goes.
class FakeSession final : public platform::com::ComObject<FakeSession, ICirlaSession> {
 public:
  explicit FakeSession(Journal& journal) : journal_(journal) {}
  // Each interface call fails with E_NOTIMPL, as the test needs only the object's lifetime, which
  // the reference count decides.
  HRESULT put_ShowDialogs(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_ConnectTimeout(LONG) override { return E_NOTIMPL; }
  HRESULT put_ReadTimeout(LONG) override { return E_NOTIMPL; }
  HRESULT get_SessionId(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SessionId(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ServerUrl(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ServerUrl(BSTR) override { return E_NOTIMPL; }
  HRESULT SetSoapHeader(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT get_UserId(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_UserName(BSTR*) override { return E_NOTIMPL; }
  HRESULT Query(BSTR, LONG, ICirlaQueryResult**) override { return E_NOTIMPL; }
  HRESULT Search(BSTR, LONG, ICirlaQueryResult**) override { return E_NOTIMPL; }
  HRESULT NewRecord(BSTR, ICirlaRecord**) override { return E_NOTIMPL; }
  HRESULT CreateRecords(LONG, ICirlaRecord**) override { return E_NOTIMPL; }
  HRESULT SetUrlParameter(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT HttpRequest(BSTR, BSTR, BSTR, BSTR, LONG, LONG, VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetLabels(BSTR, BSTR, LONG, ICirlaLabels**) override { return E_NOTIMPL; }
  HRESULT get_ErrorNumber(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ErrorText(BSTR*) override { return E_NOTIMPL; }

 private:
  // Runs on whichever thread drops the last reference, so the thread and apartment noted here are
  // those of the release itself.
  ~FakeSession() override {
    journal_.Add(L"session released",
                 platform::com::CurrentApartment() == Apartment::kMultithreaded ? L"in MTA" : L"outside MTA");
  }
  Journal& journal_;
};

TEST_F(ModuleTest, SessionMadeOnTheWorkerIsReleasedThereBeforeItLeavesItsApartment) {
  hooks_.update_sid = [&](RecordingWatcher& watcher) {
    // The count goes 1 on Create, 2 when the watcher keeps the session, and 1 again after Release.
    // The watcher then holds the only reference, and the destructor marks the moment it lets go.
    FakeSession* session = FakeSession::Create(journal_);
    watcher.SetDeskKitSession(session);
    session->Release();
  };
  ModuleThread main(journal_, hooks_);
  const DWORD worker = WaitForStart(journal_);
  PostUpdateSid(worker, std::make_unique<CUpdateSidRequest>(L"SID", L"https://na1.cirrela.com", nullptr));
  journal_.WaitFor(L"UpdateSid done");
  PostSignal(main.id(), kMsgShutdown);
  main.Join();
  const Entry released = journal_.WaitFor(L"session released");
  EXPECT_EQ(released.thread, worker);
  EXPECT_EQ(released.a, L"in MTA");
  EXPECT_EQ(journal_.Order({L"ExitAdapter done", L"session released", L"watcher deleted"}),
            (std::vector<std::wstring>{L"ExitAdapter done", L"session released", L"watcher deleted"}));
}

TEST_F(ModuleTest, SecondInstanceEndsAtOnceWithoutStartingAnything) {
  // Each instance gets its own journal, so an entry made by the second cannot be mistaken for one
  // of the first.
  Journal first_journal;
  Hooks first_hooks;
  ModuleThread first(first_journal, first_hooks);
  WaitForStart(first_journal);
  // Forgets that the first icon was added but leaves the icon in place: TrayIcons still gives one
  // below, while an entry in TrayJournal could only come from the second start.
  platform::shell::ClearShellJournals();

  ModuleThread second(journal_, hooks_);
  EXPECT_FALSE(second.first_instance());
  // No shutdown is posted to this one, so Join returns only if its message loop ends without being
  // told.
  second.Join();  // ends by itself
  EXPECT_EQ(journal_.Order({L"watcher created"}), std::vector<std::wstring>{});
  EXPECT_TRUE(platform::shell::TrayJournal().empty());  // no tray icon added or removed
  EXPECT_EQ(platform::shell::TrayIcons().size(), 1u);   // the first one's is untouched

  PostSignal(first.id(), kMsgShutdown);
  first.Join();
  EXPECT_TRUE(platform::shell::TrayIcons().empty());
}

TEST_F(ModuleTest, AQuitMessageStillStopsTheWorker) {
  ModuleThread main(journal_, hooks_);
  WaitForStart(journal_);
  // WM_QUIT goes straight to the queue in place of kMsgShutdown, yet the worker must still be
  // ended and the watcher deleted before the loop returns.
  PostThreadMessageW(main.id(), WM_QUIT, 0, 0);
  main.Join();
  EXPECT_EQ(journal_.Order({L"ExitAdapter", L"watcher deleted", L"loop ended"}),
            (std::vector<std::wstring>{L"ExitAdapter", L"watcher deleted", L"loop ended"}));
  EXPECT_TRUE(platform::shell::TrayIcons().empty());
}

}  // namespace
