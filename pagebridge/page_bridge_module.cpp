#include "pagebridge/page_bridge_module.h"

#include "callpane/framework/logger.h"
#include "com/creation.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace {

constexpr GUID kAppId = MakeGuid("D05EDCC9-B0B1-4B55-AC3C-3BCA4EA675C2");
constexpr GUID kTypeLibraryId = MakeGuid("BAF84C01-DA28-4EAF-9E5F-655E38A8A67D");
constexpr wchar_t kTypeLibraryName[] = L"PageBridge 1.0 Type Library";
constexpr wchar_t kTypeLibraryVersion[] = L"1.0";
constexpr wchar_t kProgramFile[] = L"PageBridge.EXE";
// The adapter's event interface, which the type library declares.
constexpr IID kDiidAdapterEvents = MakeGuid("7385BF7C-4440-44CC-BB33-B29D8759AD88");
constexpr wchar_t kAdapterEventsName[] = L"_ICirrelaCTIAdapterEvents";

void AddResources() {
  using platform::shell::MenuTemplateItem;
  HINSTANCE module = GetModuleHandleW(nullptr);
  platform::shell::AddStringResource(module, kProjectNameString, L"PageBridge");
  platform::shell::AddIconResource(module, kTrayIconResource);
  platform::shell::AddMenuResource(module, kTrayMenuResource,
                                   {MenuTemplateItem::Popup(L"Tray", {{L"Logging...", kCommandLogging},
                                                                      {L"About...", kCommandAbout},
                                                                      MenuTemplateItem::Separator(),
                                                                      {L"Exit", kCommandExit}})});
}

std::wstring ProjectName() {
  wchar_t name[64];
  LoadStringW(GetModuleHandleW(nullptr), kProjectNameString, name, 64);
  return name;
}

// The switch without a leading "/" or "-", in lower case.
std::wstring Switch(const std::wstring& argument) {
  std::wstring s = argument;
  if (!s.empty() && (s[0] == L'/' || s[0] == L'-')) s.erase(0, 1);
  for (wchar_t& c : s) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return s;
}

void CreateUserFolders() {
  // Each folder only when missing; failures are ignored.
  const std::wstring app_data = platform::AppDataDirectory();
  for (const std::wstring& folder : {app_data, app_data + L"/cirrelacorp", app_data + L"/cirrelacorp/CTI"}) {
    platform::CreateDirectories(folder);
  }
}

}  // namespace

CPageBridgeModule::CPageBridgeModule() {
  in_apartment_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  AddResources();
}

CPageBridgeModule::~CPageBridgeModule() {
  if (started_ && !stopped_) Stop();
  LeaveCom();
  if (instance_mutex_ != nullptr) CloseHandle(instance_mutex_);
}

int CPageBridgeModule::WinMain(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    const std::wstring s = Switch(argument);
    if (s == L"regserver") return SUCCEEDED(RegisterServer()) ? 0 : 1;
    if (s == L"unregserver") return SUCCEEDED(UnregisterServer()) ? 0 : 1;
  }
  PreMessageLoop();
  RunMessageLoop();
  return 0;
}

HRESULT CPageBridgeModule::RegisterServer() {
  using namespace platform::com;
  const std::string program = platform::WideToUtf8(platform::ProgramPath());
  HRESULT hr = RegisterAppId(kAppId, ProjectName().c_str(), kProgramFile);
  if (SUCCEEDED(hr)) hr = RegisterTypeLibrary(program, kTypeLibraryId, kTypeLibraryName, kTypeLibraryVersion);
  if (SUCCEEDED(hr)) hr = RegisterInterface(kDiidAdapterEvents, kAdapterEventsName, kTypeLibraryId, kTypeLibraryVersion);
  return hr;
}

HRESULT CPageBridgeModule::UnregisterServer() {
  using namespace platform::com;
  UnregisterInterface(kDiidAdapterEvents, kTypeLibraryId);
  UnregisterTypeLibrary(kTypeLibraryId);
  return UnregisterAppId(kAppId, kProgramFile);
}

bool CPageBridgeModule::PreMessageLoop() {
  instance_mutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  if (instance_mutex_ != nullptr && GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
    // Another instance runs: the loop ends on its first message, and nothing
    // else starts.
    PostQuitMessage(0);
    return false;
  }
  PostSignal(GetCurrentThreadId(), kMsgStart);
  return true;
}

void CPageBridgeModule::RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    if (msg.hwnd == nullptr) {
      if (!HandleThreadMessage(msg)) break;
      continue;
    }
    DispatchMessageW(&msg);
  }
  // However the loop ended, the worker does not outlive it.
  if (started_ && !stopped_) Stop();
  // What arrived after the shutdown (an adapter event during it) is freed.
  platform::DiscardPostedMessages();
}

bool CPageBridgeModule::HandleThreadMessage(const MSG& msg) {
  switch (msg.message) {
    case kMsgStart:
      Start();
      return true;
    case kMsgRefreshPages:
      if (watcher_) {
        watcher_->RemoveRevokedBrowsers();
        watcher_->UpdateAllBrowsers();
      }
      return true;
    case kMsgShutdown:
      Shutdown();
      return false;
    case kMsgShowPopupMenu:
      ShowPopupMenu();
      return true;
    case kMsgSoftphoneDocument: {
      auto document = TakeLParam<SharedText>(msg);
      if (document && watcher_) watcher_->OnUIRefresh(*document);
      return true;
    }
    case kMsgAdapterInfo: {
      auto version = TakeWParam<std::wstring>(msg);
      auto name = TakeLParam<std::wstring>(msg);
      if (version && name) SetAdapterInfo(*name, *version);
      return true;
    }
    case kMsgErrorHtml: {
      auto block = TakeLParam<SharedText>(msg);
      if (block && watcher_) watcher_->ShowErrorHtml(*block);
      return true;
    }
    default:
      DispatchMessageW(&msg);
      return true;
  }
}

void CPageBridgeModule::Start() {
  if (started_) return;
  started_ = true;
  CreateLogger(kPageBridgeLog);
  if (CCTILogger* logger = GetLogger()) logger->Log(2, L"CPageBridgeModule::Start: PageBridge started.");
  SetTooltipText(kTrayTooltip);
  SetIcon(kTrayIconResource);
  Show(true);
  CreateUserFolders();
  tray_menu_ = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTrayMenuResource));
  // The About dialog is created here, modeless and hidden, owned by the tray
  // window.
  watcher_ = CreateWatcher();
}

std::unique_ptr<CShellEventHandler> CPageBridgeModule::CreateWatcher() { return std::make_unique<CShellEventHandler>(); }

void CPageBridgeModule::Shutdown() {
  if (watcher_) {
    watcher_->OnUIRefresh(SharedText());
    watcher_->RemoveRevokedBrowsers();
    watcher_->UpdateAllBrowsers();
  }
  Stop();
}

void CPageBridgeModule::Stop() {
  stopped_ = true;
  if (watcher_) {
    // The worker may still be busy (creating an adapter, say): it finishes,
    // sends "EXIT", releases the adapter and ends before the watcher goes. The
    // worker only posts to this thread, so the wait cannot deadlock; a worker
    // that never ends keeps the program from ending rather than leaving it to
    // run on a deleted watcher.
    PostSignal(watcher_->GetWorkerThreadId(), kMsgEndWorker);
    WaitForSingleObject(watcher_->GetWorkerThread(), INFINITE);
    watcher_.reset();
  }
  Show(false);
  if (tray_menu_ != nullptr) {
    DestroyMenu(tray_menu_);
    tray_menu_ = nullptr;
  }
  // The About window is destroyed here.
  LeaveCom();
}

void CPageBridgeModule::LeaveCom() {
  if (!in_apartment_) return;
  in_apartment_ = false;
  CoUninitialize();
}

bool CPageBridgeModule::ProcessWindowMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (message != WM_USER) return false;
  OnTrayNotify(wparam, lparam);
  *result = 0;
  return true;
}
