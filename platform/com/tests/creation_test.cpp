/*
 * Follows class creation from a prog id or class id through the registry to a live object, using
 * the test server's counter and a class built into the test program. The failure cases break one
 * step at a time and expect a result code that tells which step failed. Some tests overwrite or
 * delete the counter's registry keys and leave them that way, so a test that needs those keys must
 * find them registered afresh.
 */
#include <gtest/gtest.h>

#include "com/creation.h"
#include "com/object.h"
#include "com/support.h"
#include "com/tests/testserver.h"
#include "registry/registry.h"

#include <thread>

using platform::com::ComPtr;

namespace {

TEST(Creation, ByProgIdVersionedAndIndependent) {
  // The version-independent and the versioned name must lead to the same class.
  for (const wchar_t* progid : {L"ComTest.Counter", L"ComTest.Counter.1"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << progid;
    EXPECT_EQ(clsid, CLSID_TestCounter);
  }
  ComPtr<ITestCounter> counter;
  ASSERT_EQ(counter.CreateInstance(L"ComTest.Counter"), S_OK);
  LONG value = 0;
  counter->Increment(&value);
  counter->Increment(&value);
  EXPECT_EQ(value, 2);

  ComPtr<ITestCounter> second;
  ASSERT_EQ(second.CreateInstance(CLSID_TestCounter), S_OK);
  second->Increment(&value);
  EXPECT_EQ(value, 1);  // a new object
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCounter, &progid), S_OK);
  EXPECT_STREQ(progid, L"ComTest.Counter.1");
  // The text was allocated for the caller, who frees it with the task allocator.
  CoTaskMemFree(progid);
}

TEST(Creation, RegistrationWritesTheClassKeys) {
  std::wstring text;
  // GuidToString keeps the braces, which are part of the key's name.
  const std::wstring key = L"CLSID\\" + GuidToString(CLSID_TestCounter);
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", &text));
  EXPECT_EQ(text, L"Free");
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"", &text));
  // Only the module's name is compared, so the check holds wherever the library lies.
  EXPECT_NE(text.find(L"com_testserver"), std::wstring::npos);
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"ComTest.Counter\\CurVer", L"", &text));
  EXPECT_EQ(text, L"ComTest.Counter.1");
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key, L"", &text));
  EXPECT_EQ(text, L"TestCounter Class");
}

TEST(Creation, FailuresAreReported) {
  CLSID clsid;
  // An unknown name fails with a different code than an unknown class id, which gives
  // REGDB_E_CLASSNOTREG below.
  EXPECT_EQ(CLSIDFromProgID(L"No.Such.Class", &clsid), CO_E_CLASSSTRING);
  ComPtr<ITestCounter> counter;
  EXPECT_EQ(counter.CreateInstance(MakeGuid("{00000000-1111-2222-3333-444444444444}")), REGDB_E_CLASSNOTREG);
  // The class is registered as an in-process server, so a request limited to local servers finds
  // nothing.
  EXPECT_EQ(counter.CreateInstance(CLSID_TestCounter, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
  ComPtr<IClassFactory> not_that;
  // The class itself is found here; the failure comes from asking for an interface that the
  // counter does not have.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IErrorInfo, not_that.AsOut()),
            E_NOINTERFACE);

  // A registered path that does not exist.
  const std::wstring key = L"CLSID\\" + GuidToString(CLSID_TestCounter) + L"\\InprocServer32";
  // The key still exists, so creation gets as far as loading the library, and the code changes
  // from "not registered" to "DLL not found".
  ASSERT_EQ(platform::registry::WriteString(HKEY_CLASSES_ROOT, key, L"", L"/nonexistent/libgone.so"), ERROR_SUCCESS);
  EXPECT_EQ(counter.CreateInstance(CLSID_TestCounter), CO_E_DLLNOTFOUND);

  // Unregistered: the class cannot be created any more.
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidToString(CLSID_TestCounter)).c_str()), ERROR_SUCCESS);
  // The prog id key was not deleted, so the name still resolves; the missing class key is what
  // fails, hence not CO_E_CLASSSTRING.
  EXPECT_EQ(counter.CreateInstance(L"ComTest.Counter"), REGDB_E_CLASSNOTREG);
}

// Answers a fixed 100, which the server's counter would not give on a first call, so the value
// shows which class was created.
class CBuiltin final : public platform::com::ComObject<CBuiltin, ITestCounter> {
 public:
  HRESULT Increment(LONG* value) override {
    *value = 100;
    return S_OK;
  }
};

TEST(Creation, BuiltinClassesAreRegisteredLikeOthers) {
  constexpr CLSID kBuiltin = MakeGuid("{6A1C8F9E-0C1B-4E8A-9D0B-2F5E7A3C9B12}");
  // Adding the class does not touch the registry. RegisterBuiltinClasses does that, so creation by
  // name fails before it and works after it.
  platform::com::AddBuiltinClass({{kBuiltin, L"ComTest.Builtin.1", L"ComTest.Builtin", L"Builtin", L"Both"},
                                  &platform::com::CreateComInstance<CBuiltin>});
  ComPtr<ITestCounter> counter;
  EXPECT_EQ(counter.CreateInstance(L"ComTest.Builtin"), CO_E_CLASSSTRING);  // not registered yet
  ASSERT_EQ(platform::com::RegisterBuiltinClasses(), S_OK);
  ASSERT_EQ(counter.CreateInstance(L"ComTest.Builtin"), S_OK);
  LONG value = 0;
  counter->Increment(&value);
  EXPECT_EQ(value, 100);
}

TEST(Apartments, InitialisationKindsAndCounts) {
  EXPECT_EQ(platform::com::CurrentApartment(), platform::com::Apartment::kNone);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(platform::com::CurrentApartment(), platform::com::Apartment::kSingleThreaded);
  // Two calls, for the S_OK and the S_FALSE; the refused mode change needs none.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(platform::com::CurrentApartment(), platform::com::Apartment::kNone);
}

}  // namespace

namespace {

// Creation caches what the registry says; a change by another thread (another
// connection) must still be seen.
TEST(Creation, RegistryChangesFromOtherThreadsAreSeen) {
  // This creation fills the cache, so the checks after the join would succeed wrongly if stale
  // entries were still used.
  ComPtr<ITestCounter> counter;
  ASSERT_EQ(counter.CreateInstance(L"ComTest.Counter"), S_OK);
  std::thread([] {
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidToString(CLSID_TestCounter)).c_str()),
              ERROR_SUCCESS);
    // The versioned name is removed as well, so its lookup fails at the name and not at the class.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ComTest.Counter.1"), ERROR_SUCCESS);
  }).join();
  EXPECT_EQ(counter.CreateInstance(CLSID_TestCounter), REGDB_E_CLASSNOTREG);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(L"ComTest.Counter.1", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
