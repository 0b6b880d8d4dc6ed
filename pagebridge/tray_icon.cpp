/*
 * Shows an icon in the notification area, backed by a hidden window that receives its callback
 * messages. Show creates or removes window and icon together, while the tooltip and icon setters
 * store their value and pass it to the shell only while the icon is shown. NotifyIcon sends the
 * whole stored state with whichever operation it is given, so values set beforehand arrive with
 * NIM_ADD.
 */
#include "pagebridge/tray_icon.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr wchar_t kWindowClass[] = L"ShellIconHiddenWindow";
// The shell keeps 63 characters of a tooltip here.
constexpr size_t kTooltipLength = 63;

bool RegisterWindowClass(WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  // The window class lasts for the process, so a later icon finds it registered already, and that
  // counts as success.
  return RegisterClassExW(&wc) != 0 || GetLastError() == static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS);
}

}  // namespace

// A virtual call in a destructor does not reach overrides in derived classes, so this runs
// CTrayIcon's own Destroy.
CTrayIcon::~CTrayIcon() { Destroy(); }

LRESULT CALLBACK CTrayIcon::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // CreateWindowExW passes the object through lpCreateParams; it is stored in the window so that
  // later messages find it. A message that arrives before this one sees null and goes to
  // DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<CTrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (self != nullptr && self->ProcessWindowMessage(hwnd, message, wparam, lparam, &result)) return result;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool CTrayIcon::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }

bool CTrayIcon::Create() {
  if (!RegisterWindowClass(&WindowProc)) return false;
  hwnd_ = CreateWindowExW(0, kWindowClass, kWindowClass, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) return false;
  return NotifyIcon(NIM_ADD);
}

void CTrayIcon::Destroy() {
  if (hwnd_ == nullptr) return;
  // The icon goes first, because the shell identifies it by its window handle and id, and the
  // handle is invalid once the window is destroyed.
  NotifyIcon(NIM_DELETE);
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void CTrayIcon::SetTooltipText(const std::wstring& text) {
  tooltip_ = text;
  if (shown_) NotifyIcon(NIM_MODIFY);
}

void CTrayIcon::SetIcon(UINT resource_id) {
  icon_id_ = resource_id;
  if (shown_) NotifyIcon(NIM_MODIFY);
}

void CTrayIcon::Show(bool show) {
  if (show == shown_) return;
  if (show) {
    shown_ = Create();
    return;
  }
  Destroy();
  shown_ = false;
}

bool CTrayIcon::NotifyIcon(DWORD operation) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_USER;
  data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_id_));
  // A 70-character tooltip is cut to 63 characters, with the terminator at index 63.
  const size_t n = std::min(tooltip_.size(), kTooltipLength);
  std::wmemcpy(data.szTip, tooltip_.data(), n);
  data.szTip[n] = L'\0';
  return Shell_NotifyIconW(operation, &data) != FALSE;
}
