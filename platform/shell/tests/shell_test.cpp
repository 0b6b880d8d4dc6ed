/*
 * Plays both sides of the shell: the program that loads menus, adds tray icons and opens message
 * boxes, and the user who clicks and picks. The fixture gives each test a window, an icon and a
 * menu resource, and empties the journals that the tests count. Tray icons and menus outlive the
 * fixture, so each test removes what it added. Posted messages are read straight from the queue,
 * with no message loop running.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <atomic>

#include "win32/tests/test_thread.h"

namespace {

using platform::shell::MenuItemView;
using platform::shell::MenuTemplateItem;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The resources are registered again for each test: the icon keeps its first handle and the menu
// template is replaced by an equal one.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The journals and callbacks are shared by the whole process. Without this, the exact counts
    // below would include earlier tests, and an old chooser or answer would still act.
    platform::shell::ClearShellJournals();
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"ShellTestWindow";
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, L"ShellTestWindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    platform::shell::AddIconResource(module_, 5);
    platform::shell::AddMenuResource(
        module_, 202,
        {MenuTemplateItem::Popup(L"Tray", {{L"Logging...", 32777},
                                           {L"About...", 32778},
                                           MenuTemplateItem::Separator(),
                                           {L"Exit", 32775}})});
  }
  void TearDown() override {
    // The window has to go first, since a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(hwnd_);
    UnregisterClassW(L"ShellTestWindow", nullptr);
  }
  // Fills the callback and icon whatever the flags say, so a test with fewer flags shows that the
  // shell ignores the unflagged fields.
  NOTIFYICONDATAW Data(UINT flags, const wchar_t* tip = L"") {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = hwnd_;
    d.uID = 0;
    d.uFlags = flags;
    d.uCallbackMessage = WM_USER;
    d.hIcon = LoadIconW(module_, MAKEINTRESOURCEW(5));
    // Copies at most 127 characters; the last one stays zero from the initialization and ends the
    // text.
    wcsncpy(d.szTip, tip, 127);
    return d;
  }

  HINSTANCE module_ = GetModuleHandleW(nullptr);
  HWND hwnd_ = nullptr;
};

TEST_F(ShellTest, TrayIconIsAddedChangedAndRemoved) {
  NOTIFYICONDATAW add = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP, L"CirrelaCorp Call Center Adapter");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &add));  // one icon per window and id
  auto icons = platform::shell::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, L"CirrelaCorp Call Center Adapter");
  EXPECT_EQ(icons[0].callback_message, WM_USER);
  EXPECT_EQ(platform::shell::IconResourceId(icons[0].icon), 5u);

  // Only the tip is flagged here, so the shell keeps the icon and callback from the add.
  NOTIFYICONDATAW tip = Data(NIF_TIP, L"Changed");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tip));
  EXPECT_EQ(platform::shell::TrayIcons()[0].tip, L"Changed");

  NOTIFYICONDATAW del = Data(0);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &del));
  EXPECT_TRUE(platform::shell::TrayIcons().empty());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &del));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &tip));

  auto journal = platform::shell::TrayJournal();
  // Failed calls are journaled as well: two adds, a change and a delete, then the delete and
  // change that found no icon.
  ASSERT_EQ(journal.size(), 6u);
  EXPECT_EQ(journal[0].operation, NIM_ADD);
  EXPECT_TRUE(journal[0].succeeded);
  EXPECT_FALSE(journal[1].succeeded);
  EXPECT_EQ(journal[2].operation, NIM_MODIFY);
  EXPECT_EQ(journal[3].operation, NIM_DELETE);
  // The delete carried no tip, so this text comes from the icon's last state and not from the
  // request.
  EXPECT_EQ(journal[3].icon.tip, L"Changed");
}

TEST_F(ShellTest, TrayIconNeedsALiveWindowAndCutsItsTip) {
  NOTIFYICONDATAW d = Data(NIF_TIP);
  // Fills the 127 characters that may be kept; the Z in the last place must be dropped.
  for (int i = 0; i < 127; ++i) d.szTip[i] = L'a' + (i % 26);
  d.szTip[127] = L'Z';  // no terminator inside the field
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
  EXPECT_EQ(platform::shell::TrayIcons()[0].tip.size(), 127u);
  Shell_NotifyIconW(NIM_DELETE, &d);
  // A value that names no window, so the add is refused although the icon's id is free again.
  d.hWnd = reinterpret_cast<HWND>(0x1234);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &d));
}

TEST_F(ShellTest, ClickOnTheIconPostsItsCallbackToTheWindow) {
  NOTIFYICONDATAW add = Data(NIF_MESSAGE);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  ASSERT_TRUE(platform::shell::ClickTrayIcon(hwnd_, 0, WM_RBUTTONUP));
  MSG msg;
  // The window belongs to this thread, so the posted message waits in its own queue.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(msg.lParam, static_cast<LPARAM>(WM_RBUTTONUP));
  EXPECT_FALSE(platform::shell::ClickTrayIcon(hwnd_, 9, WM_RBUTTONUP));
  Shell_NotifyIconW(NIM_DELETE, &add);
}

TEST_F(ShellTest, MenuResourceLoadsAsDescribedAndIsDestroyedWhole) {
  // Compared as a difference, because menus from elsewhere in the process may still be alive.
  const size_t before = platform::shell::LiveMenuCount();
  HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(202));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetMenuItemCount(popup), 4);
  // Both inserts go to position 0, so the second ends up above the separator and pushes it to
  // second place.
  ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING | MF_CHECKED, 1024, L"Adapter item"));
  // The flags expected here lack MF_BYPOSITION, which the shell drops when it stores an item.
  const std::vector<MenuItemView> want = {
      {L"Adapter item", 1024, MF_CHECKED, {}}, {L"", 0, MF_SEPARATOR, {}}, {L"Logging...", 32777, 0, {}},
      {L"About...", 32778, 0, {}},             {L"", 0, MF_SEPARATOR, {}}, {L"Exit", 32775, 0, {}}};
  EXPECT_EQ(platform::shell::DescribeMenu(popup), want);
  EXPECT_TRUE(DestroyMenu(menu));
  // Destroying the parent took the popup with it, and the count returns to its old value only if
  // both are gone.
  EXPECT_FALSE(IsMenu(popup));
  EXPECT_EQ(platform::shell::LiveMenuCount(), before);
  EXPECT_EQ(LoadMenuW(module_, MAKEINTRESOURCEW(999)), nullptr);
}

TEST_F(ShellTest, TrackedPopupReturnsThePickedEnabledCommand) {
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 10, L"Ten");
  AppendMenuW(popup, MF_STRING | MF_GRAYED, 11, L"Greyed");
  // Finds the command by its text in the recorded view, the way a user reads the menu.
  platform::shell::SetPopupMenuChooser(
      [](const platform::shell::PopupRecord& r) { return platform::shell::FindCommand(r.items, L"Ten"); });
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, 0, 0, 0, hwnd_, nullptr), 10);
  // The chooser names the greyed command directly, so it is the shell that must turn 11 into 0.
  platform::shell::SetPopupMenuChooser([](const platform::shell::PopupRecord&) { return 11u; });
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, hwnd_, nullptr), 0);  // greyed: cannot be picked
  platform::shell::SetPopupMenuChooser(nullptr);
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, hwnd_, nullptr), 0);  // dismissed
  // Each tracked popup is recorded before the choice, so the refused and the dismissed ones count
  // too.
  EXPECT_EQ(platform::shell::PopupJournal().size(), 3u);
  EXPECT_EQ(platform::shell::PopupJournal()[0].owner, hwnd_);
  DestroyMenu(popup);
}

TEST_F(ShellTest, PopupWithoutReturnCommandPostsWmCommand) {
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 32775, L"Exit");
  platform::shell::SetPopupMenuChooser([](const platform::shell::PopupRecord&) { return 32775u; });
  EXPECT_TRUE(TrackPopupMenu(popup, 0, 0, 0, 0, hwnd_, nullptr));
  MSG msg;
  // The filter takes WM_COMMAND alone, so other messages waiting for the window do not disturb the
  // check.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), 32775);
  DestroyMenu(popup);
}

TEST_F(ShellTest, MessageBoxIsRecordedAndAnswered) {
  // No answer is set yet, so the default button IDOK comes back.
  EXPECT_EQ(MessageBoxW(hwnd_, L"Please specify", L"Invalid Log File Path", MB_OK | MB_ICONERROR), IDOK);
  platform::shell::SetMessageBoxAnswer([](const platform::shell::MessageBoxRecord&) { return IDCANCEL; });
  EXPECT_EQ(MessageBoxW(nullptr, L"Sure?", L"Q", MB_OKCANCEL), IDCANCEL);
  auto boxes = platform::shell::MessageBoxJournal();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, L"Please specify");
  EXPECT_EQ(boxes[0].caption, L"Invalid Log File Path");
  EXPECT_EQ(boxes[0].owner, hwnd_);
}

TEST_F(ShellTest, StringResourceIsCutToTheBuffer) {
  platform::shell::AddStringResource(module_, 100, L"PageBridge");
  wchar_t buf[5];
  // Five places hold four characters and the terminator, and the result counts the characters
  // alone.
  EXPECT_EQ(LoadStringW(module_, 100, buf, 5), 4);
  EXPECT_STREQ(buf, L"Page");
  wchar_t whole[32];
  EXPECT_EQ(LoadStringW(module_, 100, whole, 32), 10);
  EXPECT_STREQ(whole, L"PageBridge");
  // Nothing is registered under 101, so the length is 0.
  EXPECT_EQ(LoadStringW(module_, 101, whole, 32), 0);
}

}  // namespace
