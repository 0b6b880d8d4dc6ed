/*
 * Keeps window classes, windows, timers and hot keys as records reached through K(), whose one
 * mutex guards them. Creating, destroying and sending copy the window procedure out under the
 * mutex and call it after the unlock, so a procedure can call back into these functions. Timers
 * live in the queue of the thread that sets them; hot keys live in a shared table, and a press
 * becomes a posted message. RemoveWindowLocked is the common last step that detaches a window from
 * all of this, for DestroyWindow, a refused creation and EndThread. Functions named Locked need
 * the mutex held by the caller.
 */
#include "win32/window.h"

#include <algorithm>
#include <utility>

#include "win32/kernel.h"
#include "win32/threads.h"

namespace platform::win32_detail {
namespace {

// In milliseconds. SetTimer raises shorter periods to this, so an elapse of 0 cannot make a timer
// that is due again at once.
constexpr UINT kMinimumTimerPeriod = 10;

// Only the address is used: it gives GetModuleHandleW a unique value that is not null.
char g_process_module;

// Calls the window procedure of a window of the calling thread.
bool ProcOfOwnWindow(HWND hwnd, WNDPROC* proc) {
  // Must come before the lock: on a thread's first call it registers the thread, which takes the
  // same non-recursive mutex and would deadlock below.
  const DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(K().mutex);
  WindowRecord* window = FindWindowLocked(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (window->owner != self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *proc = window->proc;
  return true;
}

}  // namespace

// Folds only A to Z, so "MyClass" and "MYCLASS" share a key while letters outside ASCII stay
// case-sensitive. Registering, unregistering and creating must all go through this function to
// agree on the key.
std::wstring ClassKey(LPCWSTR name) {
  std::wstring key = name ? name : L"";
  for (wchar_t& c : key) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return key;
}

// Null for an unknown handle. The pointer is good only while the mutex is held, since the map's
// entry may be erased by another thread afterwards.
WindowRecord* FindWindowLocked(HWND hwnd) {
  auto& windows = K().windows;
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

// An unknown handle is a no-op, so removing a window twice does not lower its class's count twice.
// Payloads of dropped messages move into the caller's garbage instead of being freed here, under
// the mutex.
void RemoveWindowLocked(HWND hwnd, Garbage& garbage) {
  Kernel& k = K();
  auto it = k.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == k.windows.end()) return;
  // This copy keeps the record alive past the erase, because its class key and owner are still
  // read below.
  const std::shared_ptr<WindowRecord> window = it->second;
  k.windows.erase(it);
  if (auto cls = k.classes.find(window->class_key); cls != k.classes.end()) --cls->second.windows;
  std::erase_if(k.hot_keys, [&](const auto& entry) { return entry.second.hwnd == hwnd; });
  ThreadRecord* owner = FindThreadLocked(window->owner);
  // Without a queue there are no timers or messages to drop. EndThread calls this function before
  // it resets the queue and erases the thread, so both are still found then.
  if (owner == nullptr || !owner->queue) return;
  MessageQueue& q = *owner->queue;
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  for (auto m = q.posted.begin(); m != q.posted.end();) {
    if (m->msg.hwnd != hwnd) {
      ++m;
      continue;
    }
    garbage.Add(std::move(*m));
    m = q.posted.erase(m);
  }
}

}  // namespace platform::win32_detail

using namespace platform::win32_detail;

HMODULE GetModuleHandleW(LPCWSTR module_name) {
  if (module_name != nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(&g_process_module);
}

// Copies the name, procedure and instance into the record; the remaining fields have no effect. 0
// means failure, and an atom is used up only by a successful call. Classes are looked up by name
// afterwards, not by atom.
ATOM RegisterClassExW(const WNDCLASSEXW* window_class) {
  if (window_class == nullptr || window_class->lpfnWndProc == nullptr || window_class->lpszClassName == nullptr ||
      *window_class->lpszClassName == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring key = ClassKey(window_class->lpszClassName);
  std::lock_guard<std::mutex> lock(K().mutex);
  Kernel& k = K();
  if (k.classes.count(key) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  k.classes.emplace(key, WindowClassRecord{window_class->lpszClassName, window_class->lpfnWndProc,
                                           window_class->hInstance});
  return k.next_atom++;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  std::lock_guard<std::mutex> lock(K().mutex);
  auto& classes = K().classes;
  auto it = classes.find(ClassKey(class_name));
  if (it == classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count rises in CreateWindowExW and falls in RemoveWindowLocked, so a class stays
  // registered while a window of it is still being created or destroyed.
  if (it->second.windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  classes.erase(it);
  return TRUE;
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  ThreadRecord& self = CurrentThread();
  HWND hwnd;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    Kernel& k = K();
    auto cls = k.classes.find(ClassKey(class_name));
    if (cls == k.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // EndThread does its clean-up once per thread, so a window made after it would never be
    // removed.
    if (self.ended) return nullptr;
    // Called for its effect: the thread needs a queue before messages can be posted to its new
    // window.
    CurrentQueueLocked(self);
    hwnd = reinterpret_cast<HWND>(k.next_window);
    k.next_window += 2;
    proc = cls->second.proc;
    ++cls->second.windows;
    auto window = std::make_shared<WindowRecord>();
    window->hwnd = hwnd;
    window->owner = self.id;
    window->proc = proc;
    window->class_key = cls->first;
    // The window is in the table before WM_NCCREATE is sent, so the procedure can already set user
    // data or timers on the handle it receives.
    k.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(window));
  }
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), window_name,
                   class_name, ex_style};
  // A refusal here sends WM_NCDESTROY alone, without WM_DESTROY. A refusal of WM_CREATE below goes
  // through DestroyWindow and so sends both.
  if (!proc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    proc(hwnd, WM_NCDESTROY, 0, 0);
    Garbage garbage;
    std::lock_guard<std::mutex> lock(K().mutex);
    RemoveWindowLocked(hwnd, garbage);
    return nullptr;
  }
  if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  const DWORD self = GetCurrentThreadId();
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    WindowRecord* window = FindWindowLocked(hwnd);
    if (window == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->owner != self) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A procedure that calls DestroyWindow again while handling WM_DESTROY gets TRUE at once,
    // which stops the recursion and keeps the messages from being sent twice.
    if (window->destroying) return TRUE;
    window->destroying = true;
    proc = window->proc;
  }
  // The window stays in the table during both messages, so the procedure can still read its user
  // data and free what it points to.
  proc(hwnd, WM_DESTROY, 0, 0);
  proc(hwnd, WM_NCDESTROY, 0, 0);
  // Declared before the lock so that it is destroyed after the unlock: payloads are then freed
  // without the mutex held.
  Garbage garbage;
  std::lock_guard<std::mutex> lock(K().mutex);
  RemoveWindowLocked(hwnd, garbage);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(K().mutex);
  return FindWindowLocked(hwnd) != nullptr ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // 0 also accepts WM_CREATE, since only -1 refuses it. WM_NCCREATE needs its own case above
    // because there 0 is the refusal.
    default:
      return 0;
  }
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  std::lock_guard<std::mutex> lock(K().mutex);
  WindowRecord* window = FindWindowLocked(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (process_id != nullptr) *process_id = GetCurrentProcessId();
  return window->owner;
}

// User data is the one index supported. 0 can be a failure or the stored value, so the return
// value alone does not tell them apart.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(K().mutex);
  WindowRecord* window = FindWindowLocked(hwnd);
  if (window == nullptr || index != GWLP_USERDATA) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->user_data;
}

// Returns the value it replaces. The owner is not checked, so another thread may set it too.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(K().mutex);
  WindowRecord* window = FindWindowLocked(hwnd);
  if (window == nullptr || index != GWLP_USERDATA) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return std::exchange(window->user_data, value);
}

// Runs the procedure at once, ahead of messages already queued. A window of another thread is
// refused with ERROR_ACCESS_DENIED, and the 0 returned then can equally be a procedure's own
// result.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc;
  if (!ProcOfOwnWindow(hwnd, &proc)) return 0;
  return proc(hwnd, message, wparam, lparam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return platform::PostMessageWithPayload(hwnd, message, wparam, lparam, nullptr);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadRecord& self = CurrentThread();
  const UINT period = std::max(elapse, kMinimumTimerPeriod);
  // With elapse 3 at clock time 1000, the period is 10 and the first due time 1010.
  const uint64_t due = platform::CurrentClock().MonotonicMs() + period;
  std::lock_guard<std::mutex> lock(K().mutex);
  ThreadRecord* owner = &self;
  if (hwnd != nullptr) {
    WindowRecord* window = FindWindowLocked(hwnd);
    if (window == nullptr || window->owner != self.id) {
      SetLastError(window ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  if (owner->ended) return 0;
  MessageQueue& q = CurrentQueueLocked(*owner);
  for (Timer& t : q.timers) {
    // The same window and id restart the existing timer instead of adding one. A null window with
    // id 0 skips this and gets a new timer.
    if (t.hwnd == hwnd && t.id == id && (hwnd != nullptr || id != 0)) {
      t.period = period;
      t.due = due;
      t.proc = proc;
      return hwnd ? (id ? id : 1) : t.id;
    }
  }
  // A thread timer that matched nothing gets a fresh id, whatever id was passed in.
  if (hwnd == nullptr) id = q.next_thread_timer++;
  q.timers.push_back(Timer{hwnd, id, period, due, proc});
  K().changed.notify_all();
  // 0 would mean failure, so a window timer with id 0 reports 1. The stored id remains 0, and that
  // is what KillTimer compares.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  ThreadRecord& self = CurrentThread();
  std::lock_guard<std::mutex> lock(K().mutex);
  if (!self.queue) {
    SetLastError(ERROR_TIMER_NOT_FOUND);
    return FALSE;
  }
  // Only the calling thread's queue is searched, so a timer set by another thread counts as not
  // found.
  auto& timers = self.queue->timers;
  const size_t removed = std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (removed == 0) {
    SetLastError(ERROR_TIMER_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtual_key) {
  const DWORD self = GetCurrentThreadId();
  // MOD_NOREPEAT is not part of the combination: 0x4002 and 0x0002 with the same key collide.
  // PressHotKey masks it in the same way, or its lookup would miss.
  const auto combination = std::make_pair(modifiers & ~MOD_NOREPEAT, virtual_key);
  std::lock_guard<std::mutex> lock(K().mutex);
  if (hwnd != nullptr) {
    WindowRecord* window = FindWindowLocked(hwnd);
    if (window == nullptr || window->owner != self) {
      SetLastError(window ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  auto& keys = K().hot_keys;
  for (const auto& [combo, key] : keys) {
    // Two separate conflicts: the combination is taken by anyone, or this window and thread
    // already use the id. The second keeps ids unambiguous for UnregisterHotKey.
    if (combo == combination || (key.hwnd == hwnd && key.thread == self && key.id == id)) {
      SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  }
  keys.emplace(combination, HotKey{hwnd, self, id});
  return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
  const DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(K().mutex);
  // Keys registered without a window are told apart by thread, because two threads may use the
  // same id with a null window.
  const size_t removed = std::erase_if(K().hot_keys, [&](const auto& entry) {
    return entry.second.hwnd == hwnd && entry.second.id == id && (hwnd != nullptr || entry.second.thread == self);
  });
  if (removed == 0) {
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
  }
  return TRUE;
}

namespace platform {

bool PressHotKey(UINT modifiers, UINT virtual_key) {
  const UINT mods = modifiers & ~MOD_NOREPEAT;
  std::lock_guard<std::mutex> lock(K().mutex);
  auto& keys = K().hot_keys;
  auto it = keys.find(std::make_pair(mods, virtual_key));
  if (it == keys.end()) return false;
  ThreadRecord* owner = FindThreadLocked(it->second.thread);
  if (owner == nullptr) return false;
  QueuedMessage m;
  // MOD_CONTROL (2) with key 0x41 gives lParam 0x00410002: modifiers in the low word, key in the
  // high word. A key registered without a window is posted with a null hwnd to the registering
  // thread.
  m.msg = MSG{it->second.hwnd, WM_HOTKEY, static_cast<WPARAM>(it->second.id),
              MAKELPARAM(static_cast<WORD>(mods), static_cast<WORD>(virtual_key)), GetTickCount(), {}};
  return PostLocked(*owner, std::move(m));
}

}  // namespace platform
