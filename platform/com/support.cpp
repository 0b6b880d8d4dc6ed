/*
 * Supplies the out-of-line parts of the COM wrappers: error exceptions, object creation by id or
 * name, and owned strings and variants. A failed HRESULT goes through Check to IssueError, which
 * throws a ComError, and that exception takes its description out of the thread's error slot. The
 * allocating constructors of BStr and Variant report failure the same way.
 */
#include "com/support.h"

#include <cstdio>
#include <cstring>

#include "com/creation.h"
#include "text/wtext.h"

namespace platform::com {
namespace {

// Empties the thread's error slot as a side effect, so a description serves one exception and is
// not picked up again by a later one.
std::wstring TakeThreadDescription() {
  IErrorInfo* info = nullptr;
  std::wstring text;
  if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
    BSTR d = nullptr;
    // Taking the BSTR's own length keeps embedded nulls in the text.
    if (SUCCEEDED(info->GetDescription(&d)) && d) text.assign(d, SysStringLen(d));
    SysFreeString(d);
    info->Release();
  }
  return text;
}

}  // namespace

std::wstring HResultText(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const wchar_t* name;
  };
  static const Known kKnown[] = {
      {S_OK, L"S_OK"}, {S_FALSE, L"S_FALSE"}, {E_NOTIMPL, L"E_NOTIMPL"}, {E_NOINTERFACE, L"E_NOINTERFACE"},
      {E_POINTER, L"E_POINTER"}, {E_ABORT, L"E_ABORT"}, {E_FAIL, L"E_FAIL"}, {E_UNEXPECTED, L"E_UNEXPECTED"},
      {E_ACCESSDENIED, L"E_ACCESSDENIED"}, {E_HANDLE, L"E_HANDLE"}, {E_OUTOFMEMORY, L"E_OUTOFMEMORY"},
      {E_INVALIDARG, L"E_INVALIDARG"}, {CLASS_E_NOAGGREGATION, L"CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, L"CLASS_E_CLASSNOTAVAILABLE"}, {REGDB_E_CLASSNOTREG, L"REGDB_E_CLASSNOTREG"},
      {CO_E_CLASSSTRING, L"CO_E_CLASSSTRING"}, {CO_E_DLLNOTFOUND, L"CO_E_DLLNOTFOUND"},
      {CO_E_OBJNOTCONNECTED, L"CO_E_OBJNOTCONNECTED"}, {DISP_E_TYPEMISMATCH, L"DISP_E_TYPEMISMATCH"},
      {DISP_E_OVERFLOW, L"DISP_E_OVERFLOW"}, {DISP_E_BADINDEX, L"DISP_E_BADINDEX"},
  };
  for (const Known& k : kKnown) {
    if (k.hr == hr) return k.name;
  }
  wchar_t buf[16];
  // Unlisted codes print as unsigned hex, ten characters and a terminator: 0x80070002 gives
  // L"0x80070002".
  swprintf(buf, 16, L"0x%08X", static_cast<uint32_t>(hr));
  return buf;
}

ComError::ComError(HRESULT hr) : ComError(hr, TakeThreadDescription()) {}

ComError::ComError(HRESULT hr, std::wstring description) : hr_(hr), description_(std::move(description)) {
  // Built now because what() is noexcept and returns a pointer that must stay valid as long as the
  // exception.
  what_ = WideToUtf8(ErrorMessage());
}

std::wstring ComError::ErrorMessage() const {
  if (!description_.empty()) return description_;
  return L"COM error " + HResultText(hr_);
}

void IssueError(HRESULT hr) { throw ComError(hr); }
void IssueError(HRESULT hr, const std::wstring& description) { throw ComError(hr, description); }

// Lets the ComPtr template create objects without its header including com/creation.h.
HRESULT CreateInstanceOf(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  return CoCreateInstance(clsid, nullptr, context, iid, object);
}

HRESULT CreateInstanceByName(const wchar_t* clsid_or_progid, REFIID iid, void** object) {
  if (clsid_or_progid == nullptr) return E_INVALIDARG;
  CLSID clsid;
  // A leading brace selects the CLSID form; other text is looked up as a ProgID. If either
  // conversion fails, *object is not written.
  HRESULT hr = clsid_or_progid[0] == L'{' ? CLSIDFromString(clsid_or_progid, &clsid)
                                          : CLSIDFromProgID(clsid_or_progid, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object);
}

BStr::BStr(const wchar_t* text) : b_(SysAllocString(text)) {
  // Null text gives a null BSTR by design, so a null result counts as failed allocation only when
  // there was text.
  if (text != nullptr && b_ == nullptr) IssueError(E_OUTOFMEMORY);
}
BStr::BStr(const std::wstring& text) : BStr(std::wstring_view(text)) {}
BStr::BStr(std::wstring_view text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
  if (b_ == nullptr) IssueError(E_OUTOFMEMORY);
}
BStr::BStr(const BStr& o) : b_(o.Copy()) {
  if (o.b_ != nullptr && b_ == nullptr) IssueError(E_OUTOFMEMORY);
}

// Null text becomes an empty VT_BSTR here, whereas BStr keeps it null.
Variant::Variant(const wchar_t* text) : Variant(std::wstring(text ? text : L"")) {}
Variant::Variant(const std::wstring& text) {
  VariantInit(&v_);
  v_.vt = VT_BSTR;
  v_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (v_.bstrVal == nullptr) {
    v_.vt = VT_EMPTY;
    IssueError(E_OUTOFMEMORY);
  }
}
Variant::Variant(int32_t value) {
  VariantInit(&v_);
  v_.vt = VT_I4;
  v_.lVal = value;
}
Variant::Variant(bool value) {
  VariantInit(&v_);
  v_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the bool cannot be stored as it is.
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(IUnknown* unknown) {
  VariantInit(&v_);
  v_.vt = VT_UNKNOWN;
  v_.punkVal = unknown;
  // This reference is balanced by VariantClear in the destructor.
  if (unknown) unknown->AddRef();
}
Variant::Variant(const VARIANT& v) {
  // VariantCopy clears its destination first, so v_ must already hold a valid type.
  VariantInit(&v_);
  Check(VariantCopy(&v_, &v));
}
Variant& Variant::operator=(const Variant& o) {
  if (this != &o) Check(VariantCopy(&v_, &o.v_));
  return *this;
}

std::wstring Variant::ToText() const {
  VARIANT copy;
  VariantInit(&copy);
  // Converts into a separate VARIANT, so v_ keeps its type and value: a VT_I4 of 42 gives L"42"
  // and stays a VT_I4.
  Check(VariantChangeType(&copy, &v_, 0, VT_BSTR));
  std::wstring text = copy.bstrVal ? std::wstring(copy.bstrVal, SysStringLen(copy.bstrVal)) : std::wstring();
  VariantClear(&copy);
  return text;
}

}  // namespace platform::com
