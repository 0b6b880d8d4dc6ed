// The desktop shell without a screen: resources described in code (menus,
// icons, strings), menus, the notification-area (tray) icons and message
// boxes. The shell keeps their state and records what was shown; tests and
// automation read it and act as the user would (pick a menu item, answer a
// message box, click a tray icon).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/window.h"

#define MAKEINTRESOURCEW(id) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Also destroys the popups that hang in the menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// id_or_popup: the command id, or with MF_POPUP the popup's HMENU (which then
// belongs to this menu).
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id_or_popup, LPCWSTR text);
// With MF_BYPOSITION before the item at that position (past the end: appends);
// otherwise before the item with that command id.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_popup, LPCWSTR text);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
// Shows the popup and lets the user (the chooser below) pick: with
// TPM_RETURNCMD returns the command (0: none), otherwise posts WM_COMMAND to
// the owner and returns TRUE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const void* rect);

HICON LoadIconW(HINSTANCE module, LPCWSTR name);
// Copies the string resource into buffer (size in characters with the
// terminator, cut to fit) and returns its length; 0 when there is none.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
};

// An icon is named by its window and id; adding needs a live window.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

#define LoadMenu LoadMenuW
#define LoadIcon LoadIconW
#define AppendMenu AppendMenuW
#define InsertMenu InsertMenuW
#define Shell_NotifyIcon Shell_NotifyIconW
#define MessageBox MessageBoxW

namespace platform::shell {

struct MenuTemplateItem {
  MenuTemplateItem(std::wstring item_text, UINT command, UINT item_flags = MF_STRING)
      : text(std::move(item_text)), id(command), flags(item_flags) {}
  static MenuTemplateItem Popup(std::wstring text, std::vector<MenuTemplateItem> items) {
    MenuTemplateItem item(std::move(text), 0, MF_POPUP);
    item.popup = std::move(items);
    return item;
  }
  static MenuTemplateItem Separator() { return MenuTemplateItem(L"", 0, MF_SEPARATOR); }

  std::wstring text;
  UINT id;
  UINT flags;  // MF_STRING, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_POPUP
  std::vector<MenuTemplateItem> popup;
};

// A program describes its resources at start-up, under its module handle.
void AddMenuResource(HINSTANCE module, UINT id, std::vector<MenuTemplateItem> items);
void AddIconResource(HINSTANCE module, UINT id);
void AddStringResource(HINSTANCE module, UINT id, std::wstring text);
// The resource id an icon was loaded from (0 for none).
UINT IconResourceId(HICON icon);

struct MenuItemView {
  std::wstring text;
  UINT id = 0;
  UINT flags = 0;
  std::vector<MenuItemView> popup;
  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
  bool operator==(const MenuItemView&) const = default;
};
std::vector<MenuItemView> DescribeMenu(HMENU menu);
// Menus that exist (not destroyed), for leak checks.
size_t LiveMenuCount();

struct TrayIcon {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callback_message = 0;
  HICON icon = nullptr;
  std::wstring tip;
};
std::vector<TrayIcon> TrayIcons();

struct TrayEvent {
  DWORD operation;  // NIM_ADD, NIM_MODIFY, NIM_DELETE
  bool succeeded;
  TrayIcon icon;  // the state after the operation (the request when it failed)
};
std::vector<TrayEvent> TrayJournal();
// The mouse acting on an icon: posts its callback message (wParam: its id,
// lParam: the mouse message) to its window. False without such an icon.
bool ClickTrayIcon(HWND hwnd, UINT id, UINT mouse_message);

struct PopupRecord {
  HWND owner;
  UINT flags;
  std::vector<MenuItemView> items;
};
std::vector<PopupRecord> PopupJournal();
// Picks the command of a tracked popup (0 dismisses it). Only an enabled
// command of the menu counts; anything else dismisses the menu.
void SetPopupMenuChooser(std::function<UINT(const PopupRecord&)> chooser);
// Finds the command id of the item with that text in a menu view (0: none).
UINT FindCommand(const std::vector<MenuItemView>& items, const std::wstring& text);

struct MessageBoxRecord {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;
};
std::vector<MessageBoxRecord> MessageBoxJournal();
// The button the user presses (IDOK without an answer).
void SetMessageBoxAnswer(std::function<int(const MessageBoxRecord&)> answer);

// Forgets the journals and the chooser and answer (tray icons and menus stay).
void ClearShellJournals();

}  // namespace platform::shell
