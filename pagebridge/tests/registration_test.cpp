/*
 * Checks the registry entries that CPageBridgeModule writes and removes, both through direct calls
 * and through its command line. The fixture gives a test its own module, and the tests read
 * HKEY_CLASSES_ROOT back through Read and KeyExists instead of asking the module. That registry is
 * state the tests share, so the teardown unregisters again to keep one test's keys from reaching
 * the next.
 */
#include <gtest/gtest.h>

#include "com/creation.h"
#include "pagebridge/page_bridge_module.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace {

constexpr wchar_t kAppIdKey[] = L"AppID\\{D05EDCC9-B0B1-4B55-AC3C-3BCA4EA675C2}";
constexpr wchar_t kProgramKey[] = L"AppID\\PageBridge.EXE";
constexpr wchar_t kTypeLibKey[] = L"TypeLib\\{BAF84C01-DA28-4EAF-9E5F-655E38A8A67D}\\1.0";
constexpr wchar_t kInterfaceKey[] = L"Interface\\{7385BF7C-4440-44CC-BB33-B29D8759AD88}";

// A failed read becomes a marker text, so a comparison can tell it from a value that is present
// but empty.
std::wstring Read(const std::wstring& key, const std::wstring& value = L"") {
  std::wstring text;
  if (!platform::registry::ReadString(HKEY_CLASSES_ROOT, key, value, &text)) return L"<missing>";
  return text;
}

bool KeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

class RegistrationTest : public ::testing::Test {
 protected:
  // Also runs after a failed ASSERT, which leaves the test body early and would otherwise leave
  // its keys behind.
  void TearDown() override { module_.UnregisterServer(); }
  CPageBridgeModule module_;
};

TEST_F(RegistrationTest, RegServerWritesTheAppIdAndTheTypeLibrary) {
  ASSERT_EQ(module_.RegisterServer(), S_OK);
  EXPECT_EQ(Read(kAppIdKey), L"PageBridge");
  EXPECT_EQ(Read(kProgramKey, L"AppID"), L"{D05EDCC9-B0B1-4B55-AC3C-3BCA4EA675C2}");
  EXPECT_EQ(Read(kTypeLibKey), L"PageBridge 1.0 Type Library");
  EXPECT_EQ(Read(std::wstring(kTypeLibKey) + L"\\0\\linux64"), platform::ProgramPath());
  EXPECT_EQ(Read(kInterfaceKey), L"_ICirrelaCTIAdapterEvents");
  EXPECT_EQ(Read(std::wstring(kInterfaceKey) + L"\\TypeLib"), L"{BAF84C01-DA28-4EAF-9E5F-655E38A8A67D}");
}

TEST_F(RegistrationTest, UnregServerRemovesThemAgain) {
  ASSERT_EQ(module_.RegisterServer(), S_OK);
  ASSERT_EQ(module_.UnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(kAppIdKey));
  EXPECT_FALSE(KeyExists(kProgramKey));
  // Looks for the library key itself, not its 1.0 subkey, so an empty parent left behind fails
  // too.
  EXPECT_FALSE(KeyExists(L"TypeLib\\{BAF84C01-DA28-4EAF-9E5F-655E38A8A67D}"));
  EXPECT_FALSE(KeyExists(kInterfaceKey));
  EXPECT_EQ(module_.UnregisterServer(), S_OK);  // nothing left to remove
}

TEST_F(RegistrationTest, TheAdapterLibrarysOwnInterfaceEntrySurvives) {
  // The adapter's type library declares the same event interface; after it
  // registered last, removing PageBridge leaves its entry alone.
  ASSERT_EQ(module_.RegisterServer(), S_OK);
  constexpr GUID kOtherLibrary = MakeGuid("96CAEBAF-20BA-4A29-B69F-446EB4B06FAA");
  // Writes the same Interface key again, so its TypeLib default now names the other library;
  // UnregisterInterface deletes the key only when that default matches the library it is given.
  ASSERT_EQ(platform::com::RegisterInterface(MakeGuid("7385BF7C-4440-44CC-BB33-B29D8759AD88"),
                                             L"_ICirrelaCTIAdapterEvents", kOtherLibrary, L"1.0"),
            S_OK);
  module_.UnregisterServer();
  EXPECT_EQ(Read(std::wstring(kInterfaceKey) + L"\\TypeLib"), L"{96CAEBAF-20BA-4A29-B69F-446EB4B06FAA}");
  // The teardown leaves this entry alone as well, so it has to be removed here, under the library
  // that owns it.
  platform::com::UnregisterInterface(MakeGuid("7385BF7C-4440-44CC-BB33-B29D8759AD88"), kOtherLibrary);
}

TEST_F(RegistrationTest, CommandLineSwitchesRegisterWithoutRunning) {
  platform::shell::ClearShellJournals();
  // The bare word, the slash and the dash must work alike, in either case.
  for (const wchar_t* arg : {L"RegServer", L"/regserver", L"-REGSERVER"}) {
    EXPECT_EQ(module_.WinMain({arg}), 0);
    EXPECT_EQ(Read(kAppIdKey), L"PageBridge") << platform::WideToUtf8(arg);
    EXPECT_EQ(module_.WinMain({L"UnregServer"}), 0);
    EXPECT_FALSE(KeyExists(kAppIdKey));
  }
  EXPECT_TRUE(platform::shell::TrayJournal().empty());  // it never ran
  // Nor did it take the instance mutex.
  HANDLE m = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  // CreateMutexW would set ERROR_ALREADY_EXISTS if a handle to that name were still open.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(m);
}

}  // namespace
