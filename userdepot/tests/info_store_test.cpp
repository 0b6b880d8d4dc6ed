/*
 * Checks the client information store, through COM and as a plain class, against what the registry
 * really holds. The helpers read and write the registry directly and compute the expected cipher
 * text on their own, so a mistake made alike in writing and reading cannot cancel itself out.
 * InfoStoreTest empties the product's keys and opens a per-user store before each test. Later
 * tests cover limits, argument errors, the pass phrase setting and use by several threads.
 */
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <stdlib.h>

#include <atomic>
#include <cwchar>
#include <set>
#include <thread>
#include <vector>

#include "com/creation.h"
#include "com/errorinfo.h"
#include "com/support.h"
#include "registry/registry.h"
#include "text/wtext.h"
#include "userdepot/client_info_store.h"
#include "userdepot/crypt_value.h"
#include "userdepot/userdepot.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;

// The store keeps its values in this one key, under the current user or the local machine as Open
// was told.
constexpr const wchar_t* kKey = L"Software\\Kestrova\\Quaventa\\Helmdeck";
// Used when CTI_USERDEPOT_PASSPHRASE is unset or empty, as PassPhraseSetting checks. Values
// already stored can be read only with the phrase they were written with.
constexpr const char* kDeployedPassPhrase = "qmtrolvawext";

// RC4 keyed with all 16 bytes of MD5(pass phrase), computed with nettle
// directly.
std::string Rc4(const std::string& pass_phrase, const std::string& bytes) {
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, pass_phrase.size(), reinterpret_cast<const uint8_t*>(pass_phrase.data()));
  md5_digest(&md5, sizeof digest, digest);
  arcfour_ctx rc4;
  arcfour_set_key(&rc4, sizeof digest, digest);
  // RC4 is a stream cipher: the output is as long as the input and may hold zero bytes, so it must
  // be handled by length and never as a C string. The same call also decrypts.
  std::string out(bytes.size(), '\0');
  arcfour_crypt(&rc4, bytes.size(), reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(bytes.data()));
  return out;
}

// found tells a missing value from one that is present but empty; both have no bytes.
struct Stored {
  DWORD type = REG_NONE;
  std::string bytes;
  bool found = false;
};

// The value as the registry holds it.
Stored ReadRaw(HKEY root, const wchar_t* name) {
  Stored stored;
  HKEY key = nullptr;
  // A key that was never created is reported like a missing value, with found left false.
  if (RegOpenKeyExW(root, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return stored;
  DWORD size = 0;
  // The first query asks only for the size, and the second fills the buffer made to fit.
  if (RegQueryValueExW(key, name, nullptr, &stored.type, nullptr, &size) == ERROR_SUCCESS) {
    stored.bytes.resize(size);
    stored.found = RegQueryValueExW(key, name, nullptr, &stored.type, reinterpret_cast<BYTE*>(stored.bytes.data()),
                                    &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return stored;
}

// The count includes the terminating zero, because REG_SZ data is stored with it.
std::string WideBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// Writes around the store, to place types and lengths that the store itself would not write. The
// key is created when it is missing.
void WriteRaw(HKEY root, const wchar_t* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

// The store comes back closed; the caller has to open it before use.
ComPtr<IQVClientInfoStore> NewStore() {
  ComPtr<IQVClientInfoStore> store;
  EXPECT_EQ(store.CreateInstance(USERDEPOT_PROGID_QVCLIENTINFOSTORE), S_OK);
  return store;
}

// A null name is passed on as a null BSTR, which the store tells apart from an empty one. The
// result is checked here, so callers compare only the text.
std::wstring Get(IQVClientInfoStore* store, const wchar_t* name, LONG decrypted = 0, HRESULT expected = S_OK) {
  BStr value;
  EXPECT_EQ(store->GetValue(name ? BStr(name).Get() : nullptr, decrypted, &value), expected) << name;
  if (expected == S_OK) {
    // A value that is missing still gives a real, empty BSTR with S_OK.
    EXPECT_FALSE(value.IsNull());
  }
  return value.Text();
}

std::wstring ErrorDescription() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over this thread's error object and clears it, so the reason can be read
  // once, right after the call that failed.
  if (GetErrorInfo(0, &info) != S_OK) return {};
  BStr description;
  info->GetDescription(&description);
  info->Release();
  return description.Text();
}

class InfoStoreTest : public ::testing::Test {
 protected:
  // Both roots are cleared, since the tests write per-user and machine values. The results are not
  // checked, because the keys may not exist yet.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kestrova");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Kestrova");
    store_ = NewStore();
    ASSERT_EQ(store_->Open(0), S_OK);
  }
  IQVClientInfoStore* store() { return store_.Get(); }

 private:
  ComPtr<IQVClientInfoStore> store_;
};

// Both names must give the same class. The type library's title is read from the registry as well,
// from the default value of its version key.
TEST(InfoStoreRegistration, ByProgIdApartmentThreaded) {
  for (const wchar_t* progid : {L"UserDepot.QVClientInfoStore", L"UserDepot.QVClientInfoStore.1"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << progid;
    EXPECT_EQ(clsid, CLSID_QVClientInfoStore);
  }
  std::wstring text;
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT,
                                             L"CLSID\\" + GuidToString(CLSID_QVClientInfoStore) + L"\\InprocServer32",
                                             L"ThreadingModel", &text));
  EXPECT_EQ(text, L"Apartment");
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT,
                                             L"TypeLib\\" + GuidToString(LIBID_USERDEPOTLib) + L"\\1.0", L"", &text));
  EXPECT_EQ(text, L"Quaventa Information Store Library 1.0");
}

TEST_F(InfoStoreTest, PlainAndEncryptedValuesRoundTrip) {
  // One byte for each "v", so this value fills the store's limit exactly.
  const std::wstring longest(CClientInfoStore::kMaxValue, L'v');
  for (const std::wstring& value : {std::wstring(L"agent42"), std::wstring(L"4711"), std::wstring(L"Pässwörd 日本"),
                                    std::wstring(L"\U0001F511 key"), longest}) {
    ASSERT_EQ(store()->Add(BStr(L"plain").Get(), BStr(value).Get(), 0), S_OK);
    ASSERT_EQ(store()->Add(BStr(L"secret").Get(), BStr(value).Get(), 1), S_OK);
    EXPECT_EQ(Get(store(), L"plain"), value);
    EXPECT_EQ(Get(store(), L"secret", 1), value);

    // Plain text is ordinary REG_SZ text that any reader of the registry sees.
    std::wstring text;
    ASSERT_TRUE(platform::registry::ReadString(HKEY_CURRENT_USER, kKey, L"plain", &text));
    EXPECT_EQ(text, value);
    // The secret is never stored in the clear: its cipher text, whole.
    const Stored secret = ReadRaw(HKEY_CURRENT_USER, L"secret");
    EXPECT_EQ(secret.type, REG_BINARY);
    // The cipher text is made from the UTF-8 bytes and not from the wide characters, which the
    // non-ASCII values make visible.
    EXPECT_EQ(secret.bytes, Rc4(kDeployedPassPhrase, platform::WideToUtf8(value)));
  }
  // A fixed vector of the deployed pass phrase.
  ASSERT_EQ(store()->Add(BStr(L"password").Get(), BStr(L"secret").Get(), 1), S_OK);
  // Fixed bytes also catch a change that alters the store and the Rc4 helper in the same way. The
  // first is "s" 73 xor the key stream's 59 = 2a, the second "e" 65 xor 46 = 23.
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, L"password").bytes, std::string("\x2a\x23\x73\x8c\xed\xbf"));

  ASSERT_EQ(store()->Remove(BStr(L"secret").Get()), S_OK);
  EXPECT_EQ(Get(store(), L"secret", 1), L"");
  // The read above gives the empty text for an empty value too; only this shows that the value is
  // gone.
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, L"secret").found);
  EXPECT_EQ(store()->Close(), S_OK);

  // Nothing is cached: a new store reads what the first one wrote.
  ComPtr<IQVClientInfoStore> other = NewStore();
  ASSERT_EQ(other->Open(0), S_OK);
  EXPECT_EQ(Get(other.Get(), L"password", 1), L"secret");
  // These bytes are not valid UTF-8, since 8c cannot begin a character. The expected text
  // therefore goes through the same kind of conversion instead of being spelled out.
  EXPECT_EQ(Get(other.Get(), L"password", 0), platform::Utf8ToWide("\x2a\x23\x73\x8c\xed\xbf"))
      << "read without decrypting: the cipher text as text";
}

TEST_F(InfoStoreTest, CipherTextWithAZeroByteIsKeptWhole) {
  // The key stream of the deployed pass phrase begins 59 46 ...: an "F" in
  // second place encrypts to a zero byte.
  const std::string plain = "pFassword";
  const std::string cipher = Rc4(kDeployedPassPhrase, plain);
  // "F" is 46, and 46 xor 46 is 0. Should the phrase change, this stops the test before it passes
  // without a zero byte to check.
  ASSERT_EQ(cipher[1], '\0');
  ASSERT_EQ(store()->Add(BStr(L"password").Get(), BStr(L"pFassword").Get(), 1), S_OK);
  // Compares every byte, so a value cut at its zero byte would be one byte long and fail.
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, L"password").bytes, cipher);
  EXPECT_EQ(Get(store(), L"password", 1), L"pFassword");

  // A zero byte at the very start.
  ASSERT_EQ(store()->Add(BStr(L"password").Get(), BStr(L"Y").Get(), 1), S_OK);
  // "Y" is 59, the first byte of the key stream, so the whole cipher text is a single zero byte.
  // Treated as a C string it would look empty.
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, L"password").bytes, std::string(1, '\0'));
  EXPECT_EQ(Get(store(), L"password", 1), L"Y");
}

TEST_F(InfoStoreTest, CipherTextStoredAsTextIsStillRead) {
  // The older form: the cipher text as REG_SZ text up to its first zero
  // byte. Here "abc" is the cipher text of RC4("abc").
  const std::string plain = Rc4(kDeployedPassPhrase, "abc");
  WriteRaw(HKEY_CURRENT_USER, L"password", REG_SZ, WideBytes(L"abc"));
  EXPECT_EQ(Get(store(), L"password", 1), platform::Utf8ToWide(plain));
  // Without decryption the stored text comes back as it is.
  EXPECT_EQ(Get(store(), L"password", 0), L"abc");
}

TEST_F(InfoStoreTest, UnnamedDefaultValue) {
  // Add and Remove take a null name as the registry's unnamed default value, the same one the
  // empty name means. GetValue accepts only the empty name for it and refuses null.
  ASSERT_EQ(store()->Add(nullptr, BStr(L"default").Get(), 0), S_OK);
  EXPECT_EQ(Get(store(), L""), L"default");
  std::wstring text;
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CURRENT_USER, kKey, L"", &text));
  EXPECT_EQ(text, L"default");
  // Replaces the plain value by an encrypted one under the same name, so the stored type has to
  // change with it.
  ASSERT_EQ(store()->Add(BStr(L"").Get(), BStr(L"second").Get(), 1), S_OK);
  EXPECT_EQ(Get(store(), L"", 1), L"second");
  ASSERT_EQ(store()->Remove(nullptr), S_OK);
  EXPECT_EQ(Get(store(), L""), L"");
  EXPECT_EQ(Get(store(), nullptr, 0, E_INVALIDARG), L"") << "a missing name is not the default value";
}

TEST_F(InfoStoreTest, MissingEmptyAndModes) {
  EXPECT_EQ(Get(store(), L"nothing"), L"");
  EXPECT_EQ(Get(store(), L"nothing", 1), L"");
  // A null value is stored as the empty text.
  ASSERT_EQ(store()->Add(BStr(L"empty").Get(), nullptr, 0), S_OK);
  EXPECT_EQ(Get(store(), L"empty"), L"");
  // Decrypting no bytes gives no bytes, so an empty value reads the same in both modes.
  EXPECT_EQ(Get(store(), L"empty", 1), L"");
  ASSERT_EQ(store()->Add(BStr(L"empty secret").Get(), BStr(L"").Get(), 1), S_OK);
  EXPECT_EQ(Get(store(), L"empty secret", 1), L"");

  // Only exactly 1 encrypts; any value but 0 decrypts.
  ASSERT_EQ(store()->Add(BStr(L"two").Get(), BStr(L"as it is").Get(), 2), S_OK);
  // The mode 2 is not 1, so the value is stored as plain text.
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, L"two").type, REG_SZ);
  EXPECT_EQ(Get(store(), L"two"), L"as it is");
  ASSERT_EQ(store()->Add(BStr(L"one").Get(), BStr(L"hidden").Get(), 1), S_OK);
  // -1 is not 0, so the value is decrypted; callers that pass a COM TRUE of -1 get the clear text.
  EXPECT_EQ(Get(store(), L"one", -1), L"hidden");

  // Names compare without regard to case, as registry names do.
  EXPECT_EQ(Get(store(), L"TWO"), L"as it is");
  // Reading a missing value succeeds with the empty text, but removing one fails.
  EXPECT_EQ(store()->Remove(BStr(L"never stored").Get()), E_FAIL);
}

TEST_F(InfoStoreTest, ResultsBeforeOpenAndAfterClose) {
  ASSERT_EQ(store()->Add(BStr(L"userName").Get(), BStr(L"agent").Get(), 0), S_OK);
  ComPtr<IQVClientInfoStore> fresh = NewStore();
  // The store that was never opened goes first, while the other is still open; that one is closed
  // when its turn comes. Both must then answer alike.
  for (IQVClientInfoStore* closed : {fresh.Get(), store()}) {
    if (closed == store()) {
      EXPECT_EQ(store()->Close(), S_OK);
    }
    EXPECT_EQ(Get(closed, L"userName"), L"") << "not open: the empty text";
    EXPECT_EQ(Get(closed, nullptr), L"") << "not open comes before the name check";
    EXPECT_EQ(closed->Add(BStr(L"userName").Get(), BStr(L"other").Get(), 0), E_FAIL);
    EXPECT_EQ(closed->Remove(BStr(L"userName").Get()), E_FAIL);
    // Closing a store that is not open succeeds and does nothing.
    EXPECT_EQ(closed->Close(), S_OK);
  }
  std::wstring text;
  // Read from the registry directly, since both stores are closed by now.
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CURRENT_USER, kKey, L"userName", &text));
  EXPECT_EQ(text, L"agent") << "nothing was written while closed";
  ASSERT_EQ(store()->Open(0), S_OK);
  ASSERT_EQ(store()->Open(0), S_OK) << "opening again is harmless";
  EXPECT_EQ(Get(store(), L"userName"), L"agent");
}

TEST_F(InfoStoreTest, SizeLimit) {
  // 1023 bytes of the ANSI code page fit, 1024 do not; characters of several
  // bytes count by their bytes.
  const struct {
    std::wstring value;
    bool fits;
  } cases[] = {
      {std::wstring(1023, L'a'), true},
      {std::wstring(1024, L'a'), false},
      {std::wstring(511, L'\u00e9') + L"a", true},  // 1022 + 1 bytes
      {std::wstring(512, L'\u00e9'), false},        // 1024 bytes
      {std::wstring(100000, L'z'), false},
  };
  for (const auto& c : cases) {
    for (LONG encrypted : {0, 1}) {
      // A known value is put there first, so that a refused write can be told from one that
      // cleared or shortened it.
      ASSERT_EQ(store()->Add(BStr(L"v").Get(), BStr(L"before").Get(), encrypted), S_OK);
      const HRESULT hr = store()->Add(BStr(L"v").Get(), BStr(c.value).Get(), encrypted);
      if (c.fits) {
        EXPECT_EQ(hr, S_OK) << c.value.size();
        EXPECT_EQ(Get(store(), L"v", encrypted), c.value);
      } else {
        EXPECT_EQ(hr, E_FAIL) << c.value.size();
        // Read before the next call to the store, as the error object belongs to the last failure.
        EXPECT_EQ(ErrorDescription(), L"The value is longer than the store's 1023 bytes");
        EXPECT_EQ(Get(store(), L"v", encrypted), L"before") << "a refused value changes nothing";
      }
    }
  }
  // A longer value put there by something else reads as the empty text.
  WriteRaw(HKEY_CURRENT_USER, L"long", REG_SZ, WideBytes(std::wstring(1024, L'a')));
  EXPECT_EQ(Get(store(), L"long"), L"");
  // 512 characters but 1024 bytes: the limit on reading counts converted bytes as well, not
  // characters.
  WriteRaw(HKEY_CURRENT_USER, L"long", REG_SZ, WideBytes(std::wstring(512, L'\u00e9')));
  EXPECT_EQ(Get(store(), L"long"), L"");
  WriteRaw(HKEY_CURRENT_USER, L"long", REG_SZ, WideBytes(std::wstring(5000, L'a')));
  EXPECT_EQ(Get(store(), L"long"), L"");
  // Binary values have the same limit, and one byte too many gives the empty text and not a
  // shortened one.
  WriteRaw(HKEY_CURRENT_USER, L"long", REG_BINARY, std::string(1024, 'c'));
  EXPECT_EQ(Get(store(), L"long", 1), L"");
}

TEST_F(InfoStoreTest, ArgumentErrors) {
  EXPECT_EQ(store()->GetValue(BStr(L"x").Get(), 0, nullptr), E_POINTER);
  EXPECT_EQ(Get(store(), nullptr, 0, E_INVALIDARG), L"");
  const wchar_t with_nul[] = {L'a', 0, L'b'};
  // The length is given explicitly, so the BSTR holds "a", NUL and "b".
  const BStr nul_text(std::wstring_view(with_nul, 3));
  EXPECT_EQ(store()->Add(BStr(L"x").Get(), nul_text.Get(), 0), E_INVALIDARG);
  EXPECT_EQ(store()->Add(nul_text.Get(), BStr(L"x").Get(), 0), E_INVALIDARG);
  EXPECT_EQ(store()->Remove(nul_text.Get()), E_INVALIDARG);
  // A value cut at its NUL would have been stored under "x", and a name cut there would have
  // become "a". Neither exists, so nothing was written.
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, L"x").found);
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, L"a").found);
}

// Open(0) works on the current user's key and Open(1) on the local machine's. The same name in
// both keeps two separate values, with no fallback from one to the other.
TEST_F(InfoStoreTest, PerUserAndAllUsersKeys) {
  ComPtr<IQVClientInfoStore> machine = NewStore();
  ASSERT_EQ(machine->Open(1), S_OK);
  ASSERT_EQ(machine->Add(BStr(L"InstallDir").Get(), BStr(L"/opt/cti").Get(), 0), S_OK);
  ASSERT_EQ(store()->Add(BStr(L"InstallDir").Get(), BStr(L"/home/agent").Get(), 0), S_OK);
  EXPECT_EQ(Get(machine.Get(), L"InstallDir"), L"/opt/cti");
  EXPECT_EQ(Get(store(), L"InstallDir"), L"/home/agent");
  std::wstring text;
  ASSERT_TRUE(platform::registry::ReadString(HKEY_LOCAL_MACHINE, kKey, L"InstallDir", &text));
  EXPECT_EQ(text, L"/opt/cti");
}

TEST_F(InfoStoreTest, PassPhraseSetting) {
  // Set before the store is created, so that this store works with the other phrase.
  ASSERT_EQ(setenv("CTI_USERDEPOT_PASSPHRASE", "another pass phrase", 1), 0);
  EXPECT_EQ(StorePassPhrase(), "another pass phrase");
  ComPtr<IQVClientInfoStore> configured = NewStore();
  ASSERT_EQ(configured->Open(0), S_OK);
  ASSERT_EQ(configured->Add(BStr(L"password").Get(), BStr(L"secret").Get(), 1), S_OK);
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, L"password").bytes, Rc4("another pass phrase", "secret"));
  EXPECT_EQ(Get(configured.Get(), L"password", 1), L"secret");
  ASSERT_EQ(setenv("CTI_USERDEPOT_PASSPHRASE", "", 1), 0);
  EXPECT_EQ(StorePassPhrase(), kDeployedPassPhrase) << "an empty setting is no setting";
  // The environment belongs to the whole process, so the setting has to be gone before other tests
  // run.
  ASSERT_EQ(unsetenv("CTI_USERDEPOT_PASSPHRASE"), 0);
  EXPECT_EQ(StorePassPhrase(), kDeployedPassPhrase);

  // With the deployed pass phrase the value does not decrypt to the secret.
  ComPtr<IQVClientInfoStore> deployed = NewStore();
  ASSERT_EQ(deployed->Open(0), S_OK);
  // A wrong phrase is not reported: RC4 has no check of its own, so the call succeeds and gives
  // other text.
  EXPECT_NE(Get(deployed.Get(), L"password", 1), L"secret");
}

TEST(ClientInfoStore, PlainClass) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kestrova");
  CClientInfoStore store("pass");
  // Starts with old text, so the next read shows that the store clears the result even while it is
  // closed.
  std::string value = "stale";
  const std::string name = "extension";
  EXPECT_EQ(store.GetValue(&name, false, &value), S_OK);
  EXPECT_EQ(value, "");
  // Reading from a closed store succeeds with nothing, but writing to it fails.
  EXPECT_EQ(store.Add(name, "4711", false), E_FAIL);
  ASSERT_EQ(store.Open(false), S_OK);
  ASSERT_EQ(store.Add(name, "4711", false), S_OK);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the "c" of "cret" would join \xA9.
  ASSERT_EQ(store.Add("password",
                      "s\xC3\xA9"
                      "cret",
                      true),
            S_OK);
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, L"password").bytes, Rc4("pass",
                                                               "s\xC3\xA9"
                                                               "cret"));
  const std::string password = "password";
  EXPECT_EQ(store.GetValue(&password, true, &value), S_OK);
  EXPECT_EQ(value,
            "s\xC3\xA9"
            "cret");
  // The name is passed by pointer, so a missing name can be told from an empty one.
  EXPECT_EQ(store.GetValue(nullptr, false, &value), E_INVALIDARG);
  EXPECT_EQ(store.Remove(name), S_OK);
  EXPECT_EQ(store.GetValue(&name, false, &value), S_OK);
  EXPECT_EQ(value, "");
  store.Close();
  EXPECT_EQ(store.Remove(password), E_FAIL);
}

// Each round opens a new store on the same key. Every thread has a value of its own, where it must
// read back exactly what it wrote, and all of them read one shared value.
TEST_F(InfoStoreTest, ConcurrentReadersAndWritersWithTheirOwnStores) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  const std::wstring shared_values[] = {L"first shared value", L"second, longer shared value"};
  ASSERT_EQ(store()->Add(BStr(L"shared").Get(), BStr(shared_values[0]).Get(), 1), S_OK);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        ComPtr<IQVClientInfoStore> own = NewStore();
        if (own->Open(0) != S_OK) ++failures;
        const std::wstring name = L"value" + std::to_wstring(t);
        const std::wstring value = std::to_wstring(t) + L":" + std::to_wstring(i) + L" Pässwort";
        // Odd rounds encrypt and even ones do not, so the value's stored type changes from round
        // to round.
        if (own->Add(BStr(name).Get(), BStr(value).Get(), i % 2) != S_OK) ++failures;
        BStr read;
        if (own->GetValue(BStr(name).Get(), i % 2, &read) != S_OK || read.Text() != value) ++failures;
        // Writers and readers of one encrypted value: every read is whole.
        if (t % 2 == 0 && own->Add(BStr(L"shared").Get(), BStr(shared_values[i % 2]).Get(), 1) != S_OK) ++failures;
        // Threads 0, 2, 4 and 6 write while all eight read, so either of the two texts is right. A
        // mixture, or one cut to the other's length, is a failure.
        if (own->GetValue(BStr(L"shared").Get(), 1, &read) != S_OK ||
            (read.Text() != shared_values[0] && read.Text() != shared_values[1])) {
          ++failures;
        }
        own->Close();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    const std::wstring name = L"value" + std::to_wstring(t);
    // The last round is 39, an odd one, so the value left behind is encrypted and must be read
    // with 1.
    EXPECT_EQ(Get(store(), name.c_str(), 1), std::to_wstring(t) + L":" + std::to_wstring(kRounds - 1) + L" Pässwort");
  }
}

// All threads use one store object here, not one each. The names n0 to n5 differ, so a wrong
// result can only come from state that the calls share inside the store.
TEST_F(InfoStoreTest, OneStoreSharedByThreads) {
  constexpr int kThreads = 6;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::wstring name = L"n" + std::to_wstring(t);
        const std::wstring value = L"v" + std::to_wstring(i);
        if (store()->Add(BStr(name).Get(), BStr(value).Get(), 1) != S_OK) ++failures;
        BStr read;
        if (store()->GetValue(BStr(name).Get(), 1, &read) != S_OK || read.Text() != value) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
