// Thread message queues: posting, getting, peeking and dispatching.
//
// Payloads. A posted message may own heap objects through its wParam and
// lParam. Post it with platform::PostThreadMessageWithPayload (or
// PostMessageWithPayload) and a deleter: if the post fails, nothing was given
// away and the sender frees the payload itself; once posted, the receiver that
// gets the message owns the payload; a message that is never got (its thread
// ends, its window is destroyed, DiscardPostedMessages drops it) is freed by
// its deleter, exactly once.
#pragma once

#include <functional>

#include "win32/errors.h"
#include "win32/types.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Returns 0 for WM_QUIT, -1 on failure, otherwise nonzero. Blocks until a
// message (or a due timer) arrives.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// Fails with ERROR_INVALID_THREAD_ID when the thread has no queue or has ended.
BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// WM_QUIT comes after the messages already posted.
void PostQuitMessage(int exit_code);
// No keyboard exists here: nothing to translate.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);

#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define PostThreadMessage PostThreadMessageW
#define DispatchMessage DispatchMessageW

namespace platform {

using PayloadDeleter = void (*)(UINT message, WPARAM wparam, LPARAM lparam);

BOOL PostThreadMessageWithPayload(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam,
                                  PayloadDeleter deleter);
BOOL PostMessageWithPayload(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, PayloadDeleter deleter);

// Frees the payloads of everything still queued for the calling thread and
// empties its queue (for a loop that ends while its thread goes on).
void DiscardPostedMessages();

// Creates the calling thread's queue if it has none.
void EnsureMessageQueue();
bool HasMessageQueue(DWORD thread_id);

// Queues a call for the thread: its message loop runs it when it dispatches
// the message. Fails (and drops the call) like PostThreadMessageW.
BOOL PostCall(DWORD thread_id, std::function<void()> call);
// Drops the posted calls still queued for the calling thread (an STA that
// leaves its apartment).
void DiscardPostedCalls();

}  // namespace platform
