// Windows without a screen: registered classes, hidden windows with their
// window procedures, owned by the thread that creates them, timers and hot
// keys. Window handles are never reused.
#pragma once

#include "win32/messages.h"

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  void* hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
// Parent of a message-only window.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

constexpr int GWLP_USERDATA = -21;

constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
constexpr UINT MOD_NOREPEAT = 0x4000;

// The handle of the program's own module (any name: null).
HMODULE GetModuleHandleW(LPCWSTR module_name);

ATOM RegisterClassExW(const WNDCLASSEXW* window_class);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);

// Sends WM_NCCREATE and WM_CREATE (lParam: the CREATESTRUCTW) before it
// returns; a window procedure that refuses (FALSE, -1) fails the creation.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Only the owning thread destroys a window; sends WM_DESTROY and WM_NCDESTROY,
// kills its timers and hot keys, and frees what was still posted to it.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// WM_CLOSE destroys the window, WM_NCCREATE accepts it; everything else is 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Within the owning thread only: calls the window procedure directly.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Queues the message on the window's owning thread (null: the calling thread).
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// WM_TIMER (wParam: id, lParam: proc) when the process clock passes each
// period; null hwnd: a thread timer whose id SetTimer chooses.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// A desktop-wide key combination; one window per combination.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtual_key);
BOOL UnregisterHotKey(HWND hwnd, int id);

#define DefWindowProc DefWindowProcW
#define SendMessage SendMessageW
#define PostMessage PostMessageW

namespace platform {
// The desktop's key press: posts WM_HOTKEY (wParam: id, lParam: modifiers and
// key) to the window that registered the combination; false when none did.
bool PressHotKey(UINT modifiers, UINT virtual_key);
}  // namespace platform
