// CTrayIcon: the hidden window behind the notification-area icon, and the
// icon itself (tooltip, icon resource, callback message WM_USER).
#pragma once

#include <string>

#include "shell/shell.h"

class CTrayIcon {
 public:
  CTrayIcon() = default;
  virtual ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // The message map of the hidden window; true when the message was handled.
  virtual bool ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Creates the hidden pop-up window and adds the icon.
  virtual bool Create();
  // Removes the icon and destroys the window.
  virtual void Destroy();
  virtual void SetTooltipText(const std::wstring& text);
  virtual void SetIcon(UINT resource_id);
  // true: creates window and icon unless shown; false: removes them when shown.
  virtual void Show(bool show);

  HWND GetWindow() const { return hwnd_; }
  bool IsShown() const { return shown_; }

 protected:
  // The one call to the shell's notification-icon service.
  bool NotifyIcon(DWORD operation);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  bool shown_ = false;
  UINT icon_id_ = 0;
  std::wstring tooltip_;
};
