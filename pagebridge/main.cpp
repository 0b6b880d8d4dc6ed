// PageBridge: the tray program that hosts the CTI adapter beside the browser.
#include <signal.h>

#include <thread>
#include <vector>

#include "pagebridge/page_bridge_module.h"
#include "text/wtext.h"

namespace {

// A terminal's Ctrl-C, a kill or the end of the session shut the program down
// as its tray menu's Exit does, so that the adapter still logs the agent out.
void ShutDownOnSignals(DWORD main_thread) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // inherited by every thread started later
  std::thread([signals, main_thread] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) == 0) PostThreadMessageW(main_thread, kMsgShutdown, 0, 0);
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToWide(argv[i]));
  CPageBridgeModule module;
  ShutDownOnSignals(GetCurrentThreadId());
  return module.WinMain(arguments);
}
