// The thread messages between PageBridge's main thread and its worker, and
// the heap objects they carry. A sender gives a payload up when it posts; the
// receiver frees it after use. A payload whose post fails is freed by the
// sender (the helpers below do it), and one still queued when its thread or
// loop ends is freed by the queue's deleter: every payload is freed once.
#pragma once

#include <memory>
#include <string>

#include "callpane/framework/cti_types.h"
#include "win32/messages.h"

class CShellEventHandler;

// To the main thread (thread messages, no window).
constexpr UINT kMsgStart = 2024;             // CPageBridgeModule::Start
constexpr UINT kMsgRefreshPages = 2027;      // drop revoked browsers, update every page
constexpr UINT kMsgShutdown = 2028;          // leave the loop and shut down
constexpr UINT kMsgShowPopupMenu = 2029;     // rebuild the tray menu
constexpr UINT kMsgSoftphoneDocument = 2031; // lParam: SharedText*, a softphone document
constexpr UINT kMsgAdapterInfo = 2032;       // wParam: std::wstring* version, lParam: std::wstring* name
constexpr UINT kMsgErrorHtml = 2033;         // lParam: SharedText*, an HTML block
// To the worker thread.
constexpr UINT kMsgUpdateSid = 2025;         // lParam: CUpdateSidRequest*
constexpr UINT kMsgAdapterCommand = 2026;    // lParam: CAdapterCommand*
constexpr UINT kMsgEndWorker = 2028;         // end the worker

// Counts the live objects of a payload type, so that tests can see every
// payload freed exactly once.
template <class T>
class LiveCounted {
 public:
  static int Live();

 protected:
  LiveCounted();
  LiveCounted(const LiveCounted&);
  ~LiveCounted();
};

// A reference-counted wide text: copies share one string.
class SharedText : public LiveCounted<SharedText> {
 public:
  SharedText() = default;
  explicit SharedText(std::wstring text) : text_(std::make_shared<const std::wstring>(std::move(text))) {}
  const std::wstring& Text() const;
  bool IsEmpty() const { return Text().empty(); }
  bool operator==(const SharedText& other) const { return Text() == other.Text(); }

 private:
  std::shared_ptr<const std::wstring> text_;
};

struct CUpdateSidRequest : LiveCounted<CUpdateSidRequest> {
  CUpdateSidRequest(std::wstring session, std::wstring instance, CShellEventHandler* from)
      : session_id(std::move(session)), instance_url(std::move(instance)), handler(from) {}
  std::wstring session_id;
  std::wstring instance_url;
  CShellEventHandler* handler;  // the watcher that queued it (not owned)
};

struct CAdapterCommand : LiveCounted<CAdapterCommand> {
  CAdapterCommand(std::wstring command, CTIStringMap parameters = {})
      : id(std::move(command)), params(std::move(parameters)) {}
  std::wstring id;
  CTIStringMap params;  // sorted by name in UTF-16 code units
};

// Posting: true when the receiver owns the payload now; otherwise it has
// been freed here.
bool PostSignal(DWORD thread_id, UINT message);
bool PostUpdateSid(DWORD thread_id, std::unique_ptr<CUpdateSidRequest> request);
bool PostAdapterCommand(DWORD thread_id, std::unique_ptr<CAdapterCommand> command);
bool PostSharedText(DWORD thread_id, UINT message, std::unique_ptr<SharedText> text);
bool PostAdapterInfo(DWORD thread_id, std::unique_ptr<std::wstring> version, std::unique_ptr<std::wstring> name);

// Receiving: the payloads of a message that was got, owned from now on.
template <class T>
std::unique_ptr<T> TakeLParam(const MSG& msg) {
  return std::unique_ptr<T>(reinterpret_cast<T*>(msg.lParam));
}
template <class T>
std::unique_ptr<T> TakeWParam(const MSG& msg) {
  return std::unique_ptr<T>(reinterpret_cast<T*>(msg.wParam));
}
