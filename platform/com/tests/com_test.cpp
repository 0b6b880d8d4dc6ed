/*
 * Exercises the basic component pieces: GUID text, BSTR allocation, VARIANT conversion,
 * reference-counted objects and the thread's error information. Conversions are checked for the
 * exact result code as well as the value. The object tests use small classes whose destructors
 * bump a global counter, so a missing Release shows up as a count of 0. A test that reads such a
 * counter resets it first.
 */
#include <gtest/gtest.h>

#include <thread>

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/guid.h"
#include "com/object.h"
#include "com/support.h"
#include "com/variant.h"

using platform::com::BStr;
using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::Variant;

namespace {

TEST(Guid, TextFormRoundTrips) {
  constexpr GUID g = MakeGuid("{FA99C4C6-69C9-4279-9D42-04FE0148C6CE}");
  EXPECT_EQ(g.Data1, 0xFA99C4C6u);
  EXPECT_EQ(g.Data4[7], 0xCE);
  EXPECT_EQ(GuidToString(g), L"{FA99C4C6-69C9-4279-9D42-04FE0148C6CE}");
  GUID parsed;
  ASSERT_TRUE(GuidFromString(L"{fa99c4c6-69c9-4279-9d42-04fe0148c6ce}", &parsed));
  EXPECT_EQ(parsed, g);
  // In turn: no text, one digit too few, a stray character without braces, a digit that is not
  // hexadecimal, and a plus where a dash belongs.
  for (const wchar_t* bad : {L"", L"{FA99C4C6-69C9-4279-9D42-04FE0148C6C}", L"FA99C4C6-69C9-4279-9D42-04FE0148C6CEx",
                             L"{FA99C4C6-69C9-4279-9D42-04FE0148C6CG}", L"{FA99C4C6+69C9-4279-9D42-04FE0148C6CE}"}) {
    EXPECT_FALSE(GuidFromString(bad, &parsed)) << bad;
  }
  GUID a, b;
  CoCreateGuid(&a);
  CoCreateGuid(&b);
  EXPECT_NE(a, b);
}

TEST(Bstr, NullIsDistinctFromEmptyAndLengthIsStored) {
  // An empty BSTR is a real allocation that must be freed, while null text gives null. Both report
  // length 0, so the length cannot tell them apart.
  BSTR empty = SysAllocString(L"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(empty);

  // The length is stored beside the text, so the zero in the middle counts as a character; the
  // terminator follows at index 3.
  const wchar_t with_zero[] = {L'a', 0, L'b'};
  BSTR b = SysAllocStringLen(with_zero, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 0);
  SysFreeString(b);

  BStr wrapped(L"text");
  BStr copy = wrapped;
  EXPECT_EQ(copy.Text(), L"text");
  EXPECT_NE(copy.Get(), wrapped.Get());
  EXPECT_TRUE(BStr().IsNull());
  EXPECT_FALSE(BStr(L"").IsNull());
}

TEST(Variant, ChangeTypeToText) {
  struct Case {
    VARIANT v;
    USHORT flags;
    const wchar_t* text;
  };
  // Zeroes the variant, tags it, then lets set fill the union member that belongs to the tag.
  // These cases own no memory, so they are never cleared.
  auto make = [](VARTYPE vt, auto set) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    set(v);
    return v;
  };
  // VARIANT_TRUE is -1, hence the text "-1" unless VARIANT_ALPHABOOL asks for the word. 4000000000
  // is above the LONG maximum and would come out negative if read as signed.
  const Case cases[] = {
      {make(VT_I4, [](VARIANT& v) { v.lVal = -12; }), 0, L"-12"},
      {make(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }), 0, L"4000000000"},
      {make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), 0, L"-1"},
      {make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), VARIANT_ALPHABOOL, L"True"},
      {make(VT_R8, [](VARIANT& v) { v.dblVal = 2.5; }), 0, L"2.5"},
      {make(VT_EMPTY, [](VARIANT&) {}), 0, L""},
  };
  for (const Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &c.v, c.flags, VT_BSTR), S_OK);
    EXPECT_EQ(std::wstring(out.bstrVal), c.text);
    VariantClear(&out);
  }
}

TEST(Variant, ChangeTypeFromTextAndFailures) {
  Variant text(L" 42 ");
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &text.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 42);
  // A failed conversion leaves out as it was. The temporary Variant lives until the end of the
  // full expression, so the pointer to it stays valid during the call.
  EXPECT_EQ(VariantChangeType(&out, &Variant(L"abc").Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  // 70000 is a valid number but above 32767, so the answer is overflow and not type mismatch.
  EXPECT_EQ(VariantChangeType(&out, &Variant(L"70000").Get(), 0, VT_I2), DISP_E_OVERFLOW);
  ASSERT_EQ(VariantChangeType(&out, &Variant(L"true").Get(), 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  VARIANT null_value;
  VariantInit(&null_value);
  null_value.vt = VT_NULL;
  // VT_NULL is neither empty nor numeric and has no text form.
  EXPECT_EQ(VariantChangeType(&out, &null_value, 0, VT_BSTR), DISP_E_TYPEMISMATCH);

  // In place: the source's string is replaced and freed once.
  Variant in_place(L"7");
  ASSERT_EQ(VariantChangeType(in_place.GetAddress(), in_place.GetAddress(), 0, VT_I4), S_OK);
  EXPECT_EQ(in_place.Get().lVal, 7);
  EXPECT_THROW(Variant(&null_value == nullptr ? Variant() : Variant(null_value)).ToText(), ComError);
}

struct ITest : IUnknown {
  static constexpr IID kIid = MakeGuid("11111111-2222-3333-4444-555555555555");
  using Base = IUnknown;
  virtual int Value() = 0;
};
struct IOther : IDispatch {
  static constexpr IID kIid = MakeGuid("11111111-2222-3333-4444-666666666666");
  using Base = IDispatch;
};

int g_destroyed = 0;
// Two interface chains meet here, one straight from IUnknown and one through IDispatch, so
// QueryInterface has to search both. The private destructor keeps outside code from deleting the
// object; its end comes through Release.
class CTest final : public platform::com::ComObject<CTest, ITest, IOther> {
 public:
  int Value() override { return 7; }

 private:
  ~CTest() override { ++g_destroyed; }
  friend class platform::com::ComObject<CTest, ITest, IOther>;
};

TEST(ComObject, QueryInterfaceAnswersEveryChainAndCounts) {
  g_destroyed = 0;
  {
    ComPtr<ITest> test;
    // Attach takes over the reference that Create returns; adding another would keep the object
    // alive past the scope and leave the count at 0.
    test.Attach(CTest::Create());
    ComPtr<IOther> other(test);
    ASSERT_TRUE(other);
    ComPtr<IDispatch> dispatch(test);
    EXPECT_TRUE(dispatch);
    void* unknown = nullptr;
    EXPECT_EQ(test->QueryInterface(IID_IClassFactory, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(test->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(test->Value(), 7);
  }
  // The smart pointers ended with the inner scope, so their references are gone by now.
  EXPECT_EQ(g_destroyed, 1);
}

TEST(ComError, CarriesCodeAndThreadDescription) {
  // Leaves the description with the thread, where IssueError picks it up for the exception.
  platform::com::ReportError(L"the description", E_INVALIDARG);
  try {
    platform::com::IssueError(E_INVALIDARG);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
    EXPECT_EQ(e.Description(), L"the description");
  }
  // The description is consumed by the first error.
  EXPECT_EQ(ComError(E_FAIL).ErrorMessage(), L"COM error E_FAIL");
  ComPtr<ITest> none;
  // An empty ComPtr throws from its arrow operator before Value could be called on null.
  EXPECT_THROW(none->Value(), ComError);
}

int g_error_infos_destroyed = 0;
class CCountedErrorInfo final : public platform::com::ComObject<CCountedErrorInfo, IErrorInfo> {
 public:
  HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }

 private:
  ~CCountedErrorInfo() override { ++g_error_infos_destroyed; }
  friend class platform::com::ComObject<CCountedErrorInfo, IErrorInfo>;
};

TEST(ComError, ErrorInformationNobodyAskedForEndsWithItsThread) {
  g_error_infos_destroyed = 0;
  std::thread([] {
    IErrorInfo* info = CCountedErrorInfo::Create();
    // The thread takes its own reference, so the Release below gives up the creator's reference
    // without destroying the object.
    SetErrorInfo(0, info);
    info->Release();
    EXPECT_EQ(g_error_infos_destroyed, 0);  // the thread holds it
  }).join();
  EXPECT_EQ(g_error_infos_destroyed, 1);
}

}  // namespace
