/*
 * Keeps menus, icons, strings, tray icons and message boxes as plain data in one process-wide
 * ShellState behind one mutex. Programs register resources first; the Load functions then find
 * them by module and id, and loading a menu builds a new tree of handles from its template. Tray
 * calls, tracked popups and message boxes are written to journals, and the chooser and answer
 * callbacks stand in for the user. Functions ending in Locked expect the caller to hold the mutex,
 * which is not recursive, so they must not call the public functions that take it. Callbacks run
 * and messages are posted after the mutex is released.
 */
#include "shell/shell.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>

namespace platform::shell {
namespace {

// With a popup set, the item owns that menu and its id stays 0; otherwise id is the command.
struct MenuItem {
  std::wstring text;
  UINT id = 0;
  UINT flags = 0;
  HMENU popup = nullptr;
};

struct Menu {
  bool popup_kind;
  std::vector<MenuItem> items;
};

using ResourceKey = std::pair<HINSTANCE, UINT>;

struct ShellState {
  std::mutex mutex;
  // Handles are numbers from a counter, not addresses. The counter never goes back, so the handle
  // of a destroyed menu fails its lookup instead of reaching a newer menu.
  uintptr_t next_menu = 0x20010;
  std::map<uintptr_t, Menu> menus;
  std::map<ResourceKey, std::vector<MenuTemplateItem>> menu_resources;
  std::map<ResourceKey, std::wstring> strings;
  uintptr_t next_icon = 0x30010;
  // Maps a resource to its handle, while icons maps the handle back to the resource id;
  // AddIconResource fills both together.
  std::map<ResourceKey, HICON> icon_resources;
  std::map<HICON, UINT> icons;
  std::vector<TrayIcon> tray;
  std::vector<TrayEvent> tray_journal;
  std::vector<PopupRecord> popups;
  std::function<UINT(const PopupRecord&)> chooser;
  std::vector<MessageBoxRecord> boxes;
  std::function<int(const MessageBoxRecord&)> answer;
};

// The state is created on first use and never deleted, so destructors of static objects and
// threads that run late in the exit can still use it.
ShellState& S() {
  static ShellState* state = new ShellState;
  return *state;
}

// A resource id travels as a pointer whose value fits in the low 16 bits: 202 arrives as the
// address 0xCA. A real string pointer lies above that range.
bool IsIntResource(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }
UINT ResourceId(LPCWSTR name) { return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)); }

// The pointer stays valid until that menu is erased; adding other menus does not move map entries.
Menu* FindMenuLocked(HMENU menu) {
  auto it = S().menus.find(reinterpret_cast<uintptr_t>(menu));
  return it == S().menus.end() ? nullptr : &it->second;
}

HMENU NewMenuLocked(bool popup_kind) {
  ShellState& s = S();
  const uintptr_t value = s.next_menu;
  s.next_menu += 2;
  s.menus.emplace(value, Menu{popup_kind, {}});
  return reinterpret_cast<HMENU>(value);
}

// The items are moved out and the entry is erased before the recursion, so no iterator is held
// while the nested calls change the map. A popup that is already gone is skipped by the check at
// the top.
void DestroyMenuLocked(HMENU menu) {
  auto it = S().menus.find(reinterpret_cast<uintptr_t>(menu));
  if (it == S().menus.end()) return;
  std::vector<MenuItem> items = std::move(it->second.items);
  S().menus.erase(it);
  for (const MenuItem& item : items) {
    if (item.popup) DestroyMenuLocked(item.popup);
  }
}

// Builds an item; with MF_POPUP the popup must be a live menu.
bool MakeItemLocked(UINT flags, UINT_PTR id_or_popup, LPCWSTR text, MenuItem* item) {
  // MF_BYPOSITION only says how to find the place of insertion, so it is not kept as part of the
  // item.
  item->flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    item->popup = reinterpret_cast<HMENU>(id_or_popup);
    if (FindMenuLocked(item->popup) == nullptr) return false;
  } else {
    item->id = static_cast<UINT>(id_or_popup);
  }
  if (!(flags & MF_SEPARATOR) && text != nullptr) item->text = text;
  return true;
}

// Copies the whole tree into views without handles, so the result can be read after the lock is
// released and after the menu is destroyed. An unknown handle gives an empty list.
std::vector<MenuItemView> DescribeLocked(HMENU menu) {
  std::vector<MenuItemView> out;
  const Menu* m = FindMenuLocked(menu);
  if (m == nullptr) return out;
  for (const MenuItem& item : m->items) {
    MenuItemView view{item.text, item.id, item.flags, {}};
    if (item.popup) view.popup = DescribeLocked(item.popup);
    out.push_back(std::move(view));
  }
  return out;
}

// Builds the tree from the top down: the menu gets its handle first, then each nested list becomes
// a popup of its own, and the finished items are stored last.
HMENU BuildLocked(const std::vector<MenuTemplateItem>& items, bool popup_kind) {
  HMENU menu = NewMenuLocked(popup_kind);
  std::vector<MenuItem> built;
  for (const MenuTemplateItem& t : items) {
    MenuItem item;
    item.text = t.text;
    item.id = t.id;
    // MF_POPUP is taken from the presence of child items, not from the template's flags, so a
    // flagged item always has a popup handle.
    item.flags = t.flags & ~MF_POPUP;
    if (!t.popup.empty()) {
      item.flags |= MF_POPUP;
      item.popup = BuildLocked(t.popup, true);
    }
    built.push_back(std::move(item));
  }
  FindMenuLocked(menu)->items = std::move(built);
  return menu;
}

// An enabled command somewhere in the menu tree.
bool HasEnabledCommand(const std::vector<MenuItemView>& items, UINT command) {
  for (const MenuItemView& item : items) {
    // The flag catches a popup without items, whose id of 0 is not a command. A greyed popup is
    // still searched.
    if (!item.popup.empty() || (item.flags & MF_POPUP)) {
      if (HasEnabledCommand(item.popup, command)) return true;
      continue;
    }
    // A disabled match does not end the search, as another item may carry the same id and be
    // enabled.
    if (item.IsSeparator() || (item.flags & (MF_GRAYED | MF_DISABLED))) continue;
    if (item.id == command) return true;
  }
  return false;
}

// The pointer leads into the tray vector and is good only until an icon is added or removed.
TrayIcon* FindIconLocked(HWND hwnd, UINT id) {
  for (TrayIcon& icon : S().tray) {
    if (icon.hwnd == hwnd && icon.id == id) return &icon;
  }
  return nullptr;
}

// Fields without their flag are left alone, so a change of the tip keeps the icon and the callback
// message.
void ApplyLocked(const NOTIFYICONDATAW& data, TrayIcon* icon) {
  if (data.uFlags & NIF_MESSAGE) icon->callback_message = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon->icon = data.hIcon;
  if (data.uFlags & NIF_TIP) {
    // The count stops at 127 of the 128 characters, so a field filled without a terminator is not
    // read past its end.
    const size_t n = wcsnlen(data.szTip, sizeof data.szTip / sizeof data.szTip[0] - 1);
    icon->tip.assign(data.szTip, n);
  }
}

}  // namespace

void AddMenuResource(HINSTANCE module, UINT id, std::vector<MenuTemplateItem> items) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().menu_resources[{module, id}] = std::move(items);
}

void AddIconResource(HINSTANCE module, UINT id) {
  std::lock_guard<std::mutex> lock(S().mutex);
  ShellState& s = S();
  // A second registration keeps the first handle, so icons already loaded still map to their
  // resource.
  if (s.icon_resources.count({module, id})) return;
  HICON icon = reinterpret_cast<HICON>(s.next_icon);
  s.next_icon += 2;
  s.icon_resources[{module, id}] = icon;
  s.icons[icon] = id;
}

void AddStringResource(HINSTANCE module, UINT id, std::wstring text) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().strings[{module, id}] = std::move(text);
}

UINT IconResourceId(HICON icon) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto it = S().icons.find(icon);
  return it == S().icons.end() ? 0 : it->second;
}

std::vector<MenuItemView> DescribeMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return DescribeLocked(menu);
}

// Popups count as menus of their own: a loaded menu with one popup adds 2.
size_t LiveMenuCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().menus.size();
}

std::vector<TrayIcon> TrayIcons() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().tray;
}

std::vector<TrayEvent> TrayJournal() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().tray_journal;
}

bool ClickTrayIcon(HWND hwnd, UINT id, UINT mouse_message) {
  UINT callback;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    const TrayIcon* icon = FindIconLocked(hwnd, id);
    if (icon == nullptr || icon->callback_message == 0) return false;
    // The message number is copied because the icon may be changed or removed once the lock is
    // released.
    callback = icon->callback_message;
  }
  return PostMessageW(hwnd, callback, id, static_cast<LPARAM>(mouse_message)) != FALSE;
}

std::vector<PopupRecord> PopupJournal() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().popups;
}

void SetPopupMenuChooser(std::function<UINT(const PopupRecord&)> chooser) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().chooser = std::move(chooser);
}

// Searches depth first and returns the first match. A popup's own text is not compared, and greyed
// items are found too; TrackPopupMenu is what rejects them.
UINT FindCommand(const std::vector<MenuItemView>& items, const std::wstring& text) {
  for (const MenuItemView& item : items) {
    if (!item.popup.empty()) {
      if (UINT id = FindCommand(item.popup, text)) return id;
    } else if (!item.IsSeparator() && item.text == text) {
      return item.id;
    }
  }
  return 0;
}

std::vector<MessageBoxRecord> MessageBoxJournal() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().boxes;
}

void SetMessageBoxAnswer(std::function<int(const MessageBoxRecord&)> answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().answer = std::move(answer);
}

void ClearShellJournals() {
  std::lock_guard<std::mutex> lock(S().mutex);
  ShellState& s = S();
  s.tray_journal.clear();
  s.popups.clear();
  s.boxes.clear();
  s.chooser = nullptr;
  s.answer = nullptr;
}

}  // namespace platform::shell

using namespace platform::shell;

HMENU CreateMenu() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return NewMenuLocked(false);
}

HMENU CreatePopupMenu() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return NewMenuLocked(true);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (FindMenuLocked(menu) == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  DestroyMenuLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return FindMenuLocked(menu) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id_or_popup, LPCWSTR text) {
  // -1 becomes the largest UINT, which lies past the last position, so the item goes to the end.
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id_or_popup, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_popup, LPCWSTR text) {
  std::lock_guard<std::mutex> lock(S().mutex);
  Menu* m = FindMenuLocked(menu);
  MenuItem item;
  // The item is complete before the list is touched, so a dead popup handle leaves the menu as it
  // was.
  if (m == nullptr || !MakeItemLocked(flags, id_or_popup, text, &item)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  auto& items = m->items;
  auto where = items.end();
  if (flags & MF_BYPOSITION) {
    if (position < items.size()) where = items.begin() + position;
  } else {
    where = std::find_if(items.begin(), items.end(),
                         [&](const MenuItem& i) { return i.popup == nullptr && i.id == position; });
    // The search by command covers this menu's own items and passes over popups, so an id found
    // only in a nested popup counts as missing.
    if (where == items.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  items.insert(where, std::move(item));
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const Menu* m = FindMenuLocked(menu);
  // The sign is tested before the cast, which would turn -1 into a huge index. An item without a
  // popup also gives null.
  if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[position].popup;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const Menu* m = FindMenuLocked(menu);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // A name given as text resolves to end() and fails in the same way as an unknown id.
  auto it = IsIntResource(name) ? S().menu_resources.find({module, ResourceId(name)}) : S().menu_resources.end();
  if (it == S().menu_resources.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Each call builds a separate tree, which lives until DestroyMenu; changing it does not touch
  // the resource.
  return BuildLocked(it->second, false);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const void*) {
  PopupRecord record;
  std::function<UINT(const PopupRecord&)> chooser;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (FindMenuLocked(menu) == nullptr) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    // The chooser sees a snapshot, and the choice is checked against that same snapshot even if
    // the menu changes meanwhile.
    record = PopupRecord{owner, flags, DescribeLocked(menu)};
    S().popups.push_back(record);
    chooser = S().chooser;
  }
  // Runs without the lock, so the chooser may call shell functions itself.
  UINT command = chooser ? chooser(record) : 0;
  if (command != 0 && !HasEnabledCommand(record.items, command)) command = 0;
  // This flag wins over posting, and 0 then means that nothing was picked. Without it the result
  // is TRUE even for a dismissed popup.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  if (command != 0 && !(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, command, 0);
  return TRUE;
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto it = IsIntResource(name) ? S().icon_resources.find({module, ResourceId(name)}) : S().icon_resources.end();
  if (it == S().icon_resources.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return it->second;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::lock_guard<std::mutex> lock(S().mutex);
  auto it = S().strings.find({module, id});
  if (it == S().strings.end()) {
    buffer[0] = L'\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // One place is reserved for the terminator: size 5 and a text of ten characters copy 4 and
  // return 4.
  const size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
  std::wmemcpy(buffer, it->second.data(), n);
  buffer[n] = L'\0';
  return static_cast<int>(n);
}

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
  if (data == nullptr) return FALSE;
  // Asked before the lock is taken, which keeps the call into the window code outside the shell's
  // mutex.
  const bool window_alive = IsWindow(data->hWnd) != FALSE;
  std::lock_guard<std::mutex> lock(S().mutex);
  ShellState& s = S();
  TrayIcon* existing = FindIconLocked(data->hWnd, data->uID);
  // A failed operation is journaled with just the window and id, since the other fields are filled
  // in on success.
  TrayIcon request{data->hWnd, data->uID, 0, nullptr, {}};
  bool ok = false;
  switch (message) {
    case NIM_ADD:
      if (existing != nullptr || !window_alive) break;
      ApplyLocked(*data, &request);
      s.tray.push_back(request);
      ok = true;
      break;
    case NIM_MODIFY:
      if (existing == nullptr) break;
      ApplyLocked(*data, existing);
      // Copied after the change, so the journal shows the new state.
      request = *existing;
      ok = true;
      break;
    case NIM_DELETE:
      if (existing == nullptr) break;
      // Copied before the erase, which leaves existing dangling.
      request = *existing;
      std::erase_if(s.tray, [&](const TrayIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
      ok = true;
      break;
    default:
      break;
  }
  s.tray_journal.push_back(TrayEvent{message, ok, request});
  return ok ? TRUE : FALSE;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Null text becomes an empty string and a null caption becomes "Error", so the record can be
  // built from either.
  MessageBoxRecord record{owner, text ? text : L"", caption ? caption : L"Error", type};
  std::function<int(const MessageBoxRecord&)> answer;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().boxes.push_back(record);
    answer = S().answer;
  }
  return answer ? answer(record) : IDOK;
}
