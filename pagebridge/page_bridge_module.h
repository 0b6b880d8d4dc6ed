// CPageBridgeModule: PageBridge's module object and, at the same time, its
// hidden tray-icon window. The main thread is a single-threaded apartment
// that runs the module's thread-message loop; one instance per user runs at a
// time (a named mutex).
//
// The tray menu, the About dialog and the log settings slot in through the
// virtual operations below.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pagebridge/shell_event_handler.h"
#include "pagebridge/thread_messages.h"
#include "pagebridge/tray_icon.h"

inline constexpr wchar_t kInstanceMutexName[] = L"E94CBDB4-AFE2-4f66-A9A8-4AEC5504B4E8";
inline constexpr wchar_t kTrayTooltip[] = L"CirrelaCorp Call Center Adapter";

// Resources of the program.
constexpr UINT kProjectNameString = 100;
constexpr UINT kTrayIconResource = 5;
constexpr UINT kTrayMenuResource = 202;
constexpr UINT kCommandLogging = 32777;
constexpr UINT kCommandAbout = 32778;
constexpr UINT kCommandExit = 32775;

class CPageBridgeModule : public CTrayIcon {
 public:
  // Enters the main thread's single-threaded apartment.
  CPageBridgeModule();
  ~CPageBridgeModule() override;

  // The program: "RegServer" or "UnregServer" (case-insensitive, optionally
  // after "/" or "-") register or remove the AppID and the type library;
  // otherwise it runs until it is shut down. Returns the exit code.
  int WinMain(const std::vector<std::wstring>& arguments);
  HRESULT RegisterServer();
  HRESULT UnregisterServer();

  // Takes the single-instance mutex and queues the start; when another
  // instance has it, queues the quit instead and returns false.
  bool PreMessageLoop();
  // The main thread's loop, until shutdown, a quit or a failure.
  void RunMessageLoop();

  // Main-thread message 2024.
  void Start();
  // Ends the worker and waits for it, then frees the watcher, removes the tray
  // icon and the menu and leaves COM.
  void Stop();

  // Main thread, the tray menu: rebuilds it from the adapter's menu document.
  virtual void ShowPopupMenu() {}
  // Main thread, the About dialog: the loaded adapter's name and version.
  virtual void SetAdapterInfo(const std::wstring& /*name*/, const std::wstring& /*version*/) {}
  // The tray icon's callback message (lParam: the mouse message).
  virtual void OnTrayNotify(WPARAM /*icon_id*/, LPARAM /*mouse_message*/) {}

  CShellEventHandler* GetWatcher() const { return watcher_.get(); }
  HMENU GetTrayMenu() const { return tray_menu_; }

 protected:
  virtual std::unique_ptr<CShellEventHandler> CreateWatcher();
  bool ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  // Handles one thread message of the table; false when the loop ends.
  bool HandleThreadMessage(const MSG& msg);
  // Main-thread message 2028: empties every page's softphone, then stops.
  void Shutdown();
  void LeaveCom();

  HANDLE instance_mutex_ = nullptr;
  HMENU tray_menu_ = nullptr;
  std::map<int, std::wstring> command_map_;  // menu command id to adapter menu item id
  SharedText tray_menu_document_;
  std::unique_ptr<CShellEventHandler> watcher_;
  bool in_apartment_ = false;
  bool started_ = false;
  bool stopped_ = false;
};
