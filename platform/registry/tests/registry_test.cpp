/*
 * Checks the Win32 registry calls and the ReadString and WriteString helpers on top of them:
 * creating and reopening keys, value sizes and types, deletion, and writes from several threads.
 * Key holds a handle for one scope, so a test can close a key and reach it again by path. Apart
 * from the tree deletion in the third test, the keys made here stay behind. The first test
 * therefore has to meet the current-user root before the others fill it, because it expects a new
 * key and a single entry under Software.
 */
#include "registry/registry.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <thread>
#include <vector>

namespace {

// Owns one handle from construction to the end of the scope. Pass it by reference, since the
// destructor closes the handle.
class Key {
 public:
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow; after a failure the test runs on.
  Key(HKEY root, const wchar_t* path) {
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                              &disposition_),
              ERROR_SUCCESS);
  }
  ~Key() { RegCloseKey(key_); }
  HKEY get() const { return key_; }
  DWORD disposition() const { return disposition_; }

 private:
  HKEY key_ = nullptr;
  DWORD disposition_ = 0;
};

// The byte count includes the terminator, so "abc" is stored as 4 * sizeof(wchar_t) bytes. A null
// name addresses the key's unnamed value.
LSTATUS SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

TEST(Registry, CreateOpenAndCaseInsensitiveNames) {
  {
    // The inner scope closes this handle before the key is looked up again, so the value has to be
    // found through the path.
    Key created(HKEY_CURRENT_USER, L"Software\\CirrelaCorp\\CTI");
    EXPECT_EQ(created.disposition(), REG_CREATED_NEW_KEY);
    const DWORD level = 3;
    ASSERT_EQ(RegSetValueExW(created.get(), L"LogLevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                             sizeof level),
              ERROR_SUCCESS);
  }
  Key again(HKEY_CURRENT_USER, L"SOFTWARE\\cirrelacorp\\cti");
  EXPECT_EQ(again.disposition(), REG_OPENED_EXISTING_KEY);
  // size goes in as the buffer's capacity in bytes and comes back as the length of the data.
  DWORD value = 0, size = sizeof value, type = 0;
  ASSERT_EQ(RegQueryValueExW(again.get(), L"loglevel", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 3u);

  // Names keep the case they were written with.
  wchar_t name[64];
  DWORD name_size = 64;
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &software), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumKeyExW(software, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"CirrelaCorp");
  // The previous call replaced the capacity with the length of the name it found, so it has to be
  // set again.
  name_size = 64;
  EXPECT_EQ(RegEnumKeyExW(software, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(software);

  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nobody", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  // Roots are separate.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\CirrelaCorp", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, StringSizesAndMoreData) {
  Key key(HKEY_CURRENT_USER, L"Software\\Test");
  const std::wstring text = L"abcdef";
  ASSERT_EQ(SetString(key.get(), L"Path", text), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  // A null data pointer asks for the size alone: seven characters here, counting the terminator.
  ASSERT_EQ(RegQueryValueExW(key.get(), L"Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, (text.size() + 1) * sizeof(wchar_t));
  // Three characters cannot hold seven, so the call fails but still reports the size that a second
  // try needs.
  wchar_t small[3];
  DWORD small_size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key.get(), L"Path", nullptr, &type, reinterpret_cast<BYTE*>(small), &small_size),
            ERROR_MORE_DATA);
  EXPECT_EQ(small_size, size);
  wchar_t big[16];
  DWORD big_size = sizeof big;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"Path", nullptr, &type, reinterpret_cast<BYTE*>(big), &big_size),
            ERROR_SUCCESS);
  EXPECT_STREQ(big, L"abcdef");
}

TEST(Registry, DefaultValueBinaryAndDeletion) {
  Key key(HKEY_CLASSES_ROOT, L"Some.ProgId");
  ASSERT_EQ(SetString(key.get(), nullptr, L"unnamed"), ERROR_SUCCESS);
  std::wstring text;
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"Some.ProgId", L"", &text));
  EXPECT_EQ(text, L"unnamed");

  // The zeros inside and at the end would be lost if the data were handled as text.
  const BYTE bytes[] = {1, 0, 2, 0, 0};
  ASSERT_EQ(RegSetValueExW(key.get(), L"Blob", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
  BYTE out[8] = {};
  DWORD size = sizeof out, type = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"Blob", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, sizeof bytes);
  EXPECT_EQ(0, memcmp(out, bytes, sizeof bytes));

  EXPECT_EQ(RegDeleteValueW(key.get(), L"Blob"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key.get(), L"Blob"), ERROR_FILE_NOT_FOUND);
  // A REG_DWORD takes exactly four bytes, so two are refused.
  const DWORD bad_size = 2;
  EXPECT_EQ(RegSetValueExW(key.get(), L"Dword", 0, REG_DWORD, bytes, bad_size), ERROR_INVALID_PARAMETER);

  // The sub-key makes the plain delete fail. The tree delete then succeeds although key and child
  // are both still open.
  Key child(HKEY_CLASSES_ROOT, L"Some.ProgId\\CLSID");
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Some.ProgId"), ERROR_ACCESS_DENIED);  // has a sub-key
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Some.ProgId"), ERROR_SUCCESS);
  // An open handle of a deleted key fails cleanly.
  EXPECT_EQ(SetString(key.get(), L"x", L"y"), ERROR_KEY_DELETED);
  EXPECT_FALSE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"Some.ProgId", L"", &text));
}

// Each thread writes 40 values under its own key, 240 in all, while sharing the parent key.
TEST(Registry, ConcurrentWritersFromThreadsKeepEveryValue) {
  constexpr int kThreads = 6, kValues = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the thread outlives this turn of the loop.
    threads.emplace_back([t] {
      for (int i = 0; i < kValues; ++i) {
        const std::wstring key = L"Software\\Concurrent\\T" + std::to_wstring(t);
        // The number encodes thread and index: thread 2 writes 2007 into V7, so a value that
        // landed under another thread's key would show.
        EXPECT_EQ(platform::registry::WriteString(HKEY_CURRENT_USER, key, L"V" + std::to_wstring(i),
                                                  std::to_wstring(t * 1000 + i)),
                  ERROR_SUCCESS);
      }
    });
  }
  // Reading starts after the last writer has finished, so a missing value means a lost write and
  // not a late one.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValues; ++i) {
      std::wstring text;
      ASSERT_TRUE(platform::registry::ReadString(HKEY_CURRENT_USER, L"Software\\Concurrent\\T" + std::to_wstring(t),
                                                 L"V" + std::to_wstring(i), &text));
      EXPECT_EQ(text, std::to_wstring(t * 1000 + i));
    }
  }
}

}  // namespace
