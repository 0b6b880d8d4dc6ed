/*
 * Checks named mutexes inside one process and against a second one, started from CTI_MUTEX_PROBE,
 * whose exit code is 0 if it created the name and 1 if the name existed. Two tests share kName, so
 * each must close its handles before it ends, or the next creation would report an existing mutex.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testing/process.h"
#include "text/wtext.h"
#include "win32/files.h"
#include "win32/sync.h"

namespace {

using platform::testing::ChildProcess;
using platform::testing::RunProcess;

constexpr wchar_t kName[] = L"E94CBDB4-0000-4f66-A9A8-TEST";

DWORD LastError() { return GetLastError(); }

TEST(NamedMutex, SecondCreationInTheProcessReportsItExists) {
  HANDLE first = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The same object: the owner may take it through the second handle.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(ReleaseMutex(second));
  CloseHandle(first);
  CloseHandle(second);
  HANDLE third = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(third);
}

TEST(NamedMutex, ExistenceIsSeenAcrossProcesses) {
  const std::string name = platform::WideToUtf8(kName);
  HANDLE mine = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(RunProcess({CTI_MUTEX_PROBE, name}), 1);  // held here: exists there
  CloseHandle(mine);
  EXPECT_EQ(RunProcess({CTI_MUTEX_PROBE, name}), 0);  // released here: new there

  // The probe prints after creating the mutex and then blocks on its input. Reading the line
  // therefore proves that the name is held before this process tries it.
  ChildProcess holder({CTI_MUTEX_PROBE, name, "hold"});
  ASSERT_EQ(holder.ReadLine(), "created");
  HANDLE seen = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Must be closed before the last creation below, since this handle alone would keep the name in
  // existence after the holder exits.
  CloseHandle(seen);
  holder.CloseInput();
  EXPECT_EQ(holder.Wait(), 0);
  HANDLE after = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(after);
}

TEST(NamedMutex, NamesStayInsideTheRuntimeFolder) {
  HANDLE m = CreateMutexW(nullptr, FALSE, L"../../escape/x y");
  ASSERT_NE(m, nullptr);
  const std::string dir = platform::WideToUtf8(platform::RuntimeDirectory());
  struct stat st {};
  // In the file name a slash becomes %2F and a space %20 while dots stay, so the name cannot act
  // as a path with parent folders.
  EXPECT_EQ(stat((dir + "/cti-mutex-..%2F..%2Fescape%2Fx%20y.lock").c_str(), &st), 0);
  EXPECT_NE(stat((dir + "/../../escape").c_str(), &st), 0);
  CloseHandle(m);
}

}  // namespace
