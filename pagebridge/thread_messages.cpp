/*
 * Posts messages to a thread by its id and hands over heap objects whose addresses travel in
 * wParam and lParam. A payload stays in its unique_ptr until the post has succeeded, so an early
 * return on failure frees it, and the post also names a deleter that casts back to the type that
 * was sent. LiveCounted keeps one atomic count per payload type, since payloads are made and
 * destroyed on different threads.
 */
#include "pagebridge/thread_messages.h"

#include <atomic>

namespace {

template <class T>
std::atomic<int> g_live{0};

template <class T>
void DeleteLParam(UINT, WPARAM, LPARAM lparam) {
  delete reinterpret_cast<T*>(lparam);
}

void DeleteAdapterInfo(UINT, WPARAM wparam, LPARAM lparam) {
  delete reinterpret_cast<std::wstring*>(wparam);
  delete reinterpret_cast<std::wstring*>(lparam);
}

template <class T>
bool PostLParam(DWORD thread_id, UINT message, std::unique_ptr<T> payload) {
  if (!platform::PostThreadMessageWithPayload(thread_id, message, 0, reinterpret_cast<LPARAM>(payload.get()),
                                              &DeleteLParam<T>)) {
    return false;
  }
  // The receiver may already have freed the object by now, so the pointer is let go without being
  // read.
  payload.release();
  return true;
}

const std::wstring& EmptyText() {
  static const std::wstring empty;
  return empty;
}

}  // namespace

template <class T>
int LiveCounted<T>::Live() {
  return g_live<T>.load();
}
template <class T>
LiveCounted<T>::LiveCounted() {
  ++g_live<T>;
}
// A copy is destroyed on its own, so it counts on its own: copying one SharedText takes Live()
// from 1 to 2, though both share one string.
template <class T>
LiveCounted<T>::LiveCounted(const LiveCounted&) {
  ++g_live<T>;
}
template <class T>
LiveCounted<T>::~LiveCounted() {
  --g_live<T>;
}
// The member definitions are not in the header, so a new payload type needs its line here or its
// users fail to link.
template class LiveCounted<SharedText>;
template class LiveCounted<CUpdateSidRequest>;
template class LiveCounted<CAdapterCommand>;

// A default-constructed SharedText holds no string and reads as empty text, so it equals one made
// from an empty string.
const std::wstring& SharedText::Text() const { return text_ ? *text_ : EmptyText(); }

bool PostSignal(DWORD thread_id, UINT message) { return PostThreadMessageW(thread_id, message, 0, 0) != FALSE; }

bool PostUpdateSid(DWORD thread_id, std::unique_ptr<CUpdateSidRequest> request) {
  return PostLParam(thread_id, kMsgUpdateSid, std::move(request));
}

bool PostAdapterCommand(DWORD thread_id, std::unique_ptr<CAdapterCommand> command) {
  return PostLParam(thread_id, kMsgAdapterCommand, std::move(command));
}

bool PostSharedText(DWORD thread_id, UINT message, std::unique_ptr<SharedText> text) {
  return PostLParam(thread_id, message, std::move(text));
}

bool PostAdapterInfo(DWORD thread_id, std::unique_ptr<std::wstring> version, std::unique_ptr<std::wstring> name) {
  if (!platform::PostThreadMessageWithPayload(thread_id, kMsgAdapterInfo, reinterpret_cast<WPARAM>(version.get()),
                                              reinterpret_cast<LPARAM>(name.get()), &DeleteAdapterInfo)) {
    return false;
  }
  version.release();
  name.release();
  return true;
}
