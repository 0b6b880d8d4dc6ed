// softphone-console [file]
//
// Reads MESSAGE documents from the file (or standard input), one per line or
// several lines each ended by a blank line, and feeds each to a softphone
// controller. Every softphone document the controller renders is printed to
// standard output, one per line; the id of each command read goes to
// standard error. Lines beginning with "#" are comments.
//
// The console also stands in for the telephony side: a requested agent state
// is reported back as taken effect once the command that asked for it is
// done, as a server's answer would arrive, so that AGENT_STATE and the
// reason-code commands show the agent changing state.
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>

#include "callpane/framework/agent.h"
#include "callpane/framework/dom.h"
#include "callpane/framework/user_interface.h"
#include "text/wtext.h"

namespace {

class PrintingCallback : public ICTIAdapterCallback {
 public:
  void SendUIXML(std::wstring xml) override {
    std::cout << platform::WideToUtf8(xml) << std::endl;
  }
};

class ConsoleUserInterface : public CCTIUserInterface {
 public:
  explicit ConsoleUserInterface(ICTIAdapterCallback* callback) : CCTIUserInterface(callback, 1) {}

  void UIHandleMessage(const std::wstring& id, CTIStringMap& params) override {
    std::cerr << "> " << platform::WideToUtf8(id) << std::endl;
    CCTIUserInterface::UIHandleMessage(id, params);
  }

  void SetAgentState(CTIStringMap& params) override {
    CCTIUserInterface::SetAgentState(params);
    const std::wstring state = params[L"ID"];
    if (!state.empty()) requested_.push_back(state);
  }

  // Reports the requested states, with the usual states offered next; a
  // report may ask for a further state.
  void ReportRequestedStates() {
    while (!requested_.empty()) {
      const std::wstring state = requested_.front();
      requested_.pop_front();
      SetAvailableAgentStates(state, {kAgentReady, kAgentNotReady, kAgentLogout});
      OnAgentStateChange(state);
    }
  }

 private:
  std::deque<std::wstring> requested_;
};

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// A line that holds a whole document by itself.
bool IsWholeDocument(const std::string& text) {
  platform::com::ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  return document &&
         SUCCEEDED(document->loadXML(platform::com::BStr(platform::Utf8ToWide(text)).Get(), &ok)) &&
         ok == VARIANT_TRUE;
}

void Feed(ConsoleUserInterface& ui, std::string& pending) {
  if (IsBlank(pending)) {
    pending.clear();
    return;
  }
  const std::wstring document = platform::Utf8ToWide(pending);
  pending.clear();
  ui.UIParseIncomingXMLMessage(document.c_str());
  ui.ReportRequestedStates();
}

int Run(std::istream& in) {
  PrintingCallback callback;
  ConsoleUserInterface ui(&callback);
  ui.CreateControls();
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('#', 0) == 0) continue;
    if (IsBlank(line)) {
      Feed(ui, pending);
      continue;
    }
    if (pending.empty() && IsWholeDocument(line)) {
      pending = line;
      Feed(ui, pending);
      continue;
    }
    pending += line + "\n";
  }
  Feed(ui, pending);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr, "usage: softphone-console [file-of-MESSAGE-documents]\n");
    return 2;
  }
  if (!cti::dom::CreateDocument()) {
    std::fprintf(stderr, "softphone-console: the XML DOM class cannot be created; register the platform's classes "
                         "first (cti-regsvr --platform)\n");
    return 1;
  }
  if (argc == 2) {
    std::ifstream file(argv[1]);
    if (!file) {
      std::fprintf(stderr, "softphone-console: cannot read %s\n", argv[1]);
      return 1;
    }
    return Run(file);
  }
  return Run(std::cin);
}
