/*
 * Keeps one error object per thread, so that a description can travel beside a failed HRESULT.
 * ReportError builds an object and stores it through SetErrorInfo, and GetErrorInfo moves it out
 * to whoever asks, leaving the slot empty. The slot owns one reference to what it holds.
 */
#include "com/errorinfo.h"

#include "com/bstr.h"
#include "com/object.h"

namespace platform::com {
namespace {

class CErrorInfo final : public ComObject<CErrorInfo, IErrorInfo> {
 public:
  CErrorInfo(std::wstring description, std::wstring source)
      : description_(std::move(description)), source_(std::move(source)) {}
  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_POINTER;
    *guid = GUID_NULL;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }

 private:
  // The caller owns the returned string. An empty text still gives a non-null BSTR, so null means
  // that allocation failed.
  static HRESULT Copy(const std::wstring& text, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  std::wstring description_;
  std::wstring source_;
};

// The thread's error information, released when the thread ends, so that an
// error that nobody asked for does not outlive its thread.
struct ThreadErrorInfo {
  ThreadErrorInfo() = default;
  ThreadErrorInfo(const ThreadErrorInfo&) = delete;
  ThreadErrorInfo& operator=(const ThreadErrorInfo&) = delete;
  ~ThreadErrorInfo() {
    if (info != nullptr) info->Release();
  }
  IErrorInfo* info = nullptr;
};
thread_local ThreadErrorInfo t_error_info;

}  // namespace

IErrorInfo* CreateErrorInfoObject(const std::wstring& description, const std::wstring& source) {
  return CErrorInfo::Create(description, source);
}

HRESULT ReportError(const std::wstring& description, HRESULT hr, const std::wstring& source) {
  IErrorInfo* info = CreateErrorInfoObject(description, source);
  // A null object from a failed allocation is passed on too, which clears the slot so that an
  // older description does not accompany hr.
  SetErrorInfo(0, info);
  if (info) info->Release();
  return hr;
}

}  // namespace platform::com

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  // Adding the new reference before releasing the old keeps the object alive when the same pointer
  // is set again.
  if (info) info->AddRef();
  if (IErrorInfo* old = platform::com::t_error_info.info) old->Release();
  platform::com::t_error_info.info = info;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = platform::com::t_error_info.info;
  // The slot's reference passes to the caller without an AddRef, so the slot must give it up here.
  platform::com::t_error_info.info = nullptr;
  return *info ? S_OK : S_FALSE;
}
