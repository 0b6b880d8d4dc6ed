// A controller as an adapter derives it, recording what it hands to the
// telephony side and to the CRM workers, over the real CRM data access and an
// embedded CRM; for the tests of the connection, call, dialing and call-log
// handling.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/form.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/party.h"
#include "callpane/framework/tests/test_support.h"
#include "callpane/framework/user_interface.h"
#include "deskkit/embedded_crm.h"
#include "text/wtext.h"
#include "win32/clock.h"

namespace cti_test {

inline constexpr wchar_t kCrmInstance[] = L"https://na1.cirrela.test";

// The CRM data access, recording what goes to the save and search workers
// before it runs its own operation.
class RecordingDatagate : public CCTIDatagate {
 public:
  struct AsyncSearch {
    std::wstring call_id;
    int call_type;
    std::wstring number;
    CTIStringMap attached_data;
    bool by_number;
  };
  using CCTIDatagate::CCTIDatagate;

  void SearchAsync(const std::wstring& call_id, int call_type, const std::wstring& number,
                   const CTIStringMap& attached_data, bool search_by_number) override {
    async_searches.push_back({call_id, call_type, number, attached_data, search_by_number});
    CCTIDatagate::SearchAsync(call_id, call_type, number, attached_data, search_by_number);
  }
  void Search(int call_type, const std::wstring& number, const CTIStringMap& attached_data, CCTICallLog* call_log,
              CTIRelatedObjectSetList& results, bool search_by_number) override {
    searches.push_back({L"", call_type, number, attached_data, search_by_number});
    CCTIDatagate::Search(call_type, number, attached_data, call_log, results, search_by_number);
  }
  void UpsertCallLog(CCTICallLog* call_log) override {
    saved_logs.push_back(call_log);
    CCTIDatagate::UpsertCallLog(call_log);
  }
  void SaveUserParamsToCustomSetup(const CTIStringMap& params) override {
    saved_params.push_back(params);
    CCTIDatagate::SaveUserParamsToCustomSetup(params);
  }
  void UpdateSid(const std::wstring& instance_url, const std::wstring& session_id) override {
    sids.push_back(instance_url + L" " + session_id);
    CCTIDatagate::UpdateSid(instance_url, session_id);
  }

  std::vector<AsyncSearch> async_searches;
  std::vector<AsyncSearch> searches;
  std::vector<CCTICallLog*> saved_logs;
  std::vector<CTIStringMap> saved_params;
  std::vector<std::wstring> sids;
};

// A controller with the login form of the telephony adapter, recording the
// requests that an adapter would carry out.
class TestUI : public CCTIUserInterface {
 public:
  using CCTIUserInterface::CCTIUserInterface;

  std::unique_ptr<CCTIForm> CreateLoginForm() override {
    auto form = std::make_unique<CCTIForm>();
    form->AddStatic(L"ENTER_LOGIN", L"");
    form->AddEditBox(L"AGENT_ID", L"", L"");
    form->AddEditBox(L"PASSWORD", L"", L"")->SetPassword(true);
    form->AddEditBox(L"EXTENSION", L"", L"");
    form->AddCheckbox(L"REMEMBER", L"", false);
    form->AddButton(L"LOGIN", L"");
    return form;
  }
  CCTIDatagate* GetDatagate() override {
    if (datagate_ == nullptr) datagate_ = std::make_unique<RecordingDatagate>(this);
    return datagate_.get();
  }
  void OnLoginCommand(CTIStringMap& params) override {
    logins.push_back(params);
    CCTIUserInterface::OnLoginCommand(params);
  }
  void SetAgentState(CTIStringMap& params) override {
    agent_requests.push_back(params);
    CCTIUserInterface::SetAgentState(params);
  }
  void DialNumber(CTIStringMap& params) override {
    CCTIUserInterface::DialNumber(params);
    dials.push_back(params);
  }
  void SetCallAttributes(const std::wstring& call_id, const CTIStringMap& attributes) override {
    for (const auto& [name, value] : attributes) call_attributes.push_back(call_id + L" " + name + L"=" + value);
  }
  void RemoveCallAttribute(const std::wstring& call_id, const std::wstring& name) override {
    call_attributes.push_back(call_id + L" -" + name);
  }
  // Reports an agent state as the telephony side would.
  void Report(const std::wstring& state) {
    SetAvailableAgentStates(state, {kAgentReady, kAgentNotReady, kAgentLogout});
    OnAgentStateChange(state);
  }

  RecordingDatagate& Datagate() { return static_cast<RecordingDatagate&>(*GetDatagate()); }

  std::vector<CTIStringMap> logins;
  std::vector<CTIStringMap> agent_requests;
  std::vector<CTIStringMap> dials;
  std::vector<std::wstring> call_attributes;

 private:
  std::unique_ptr<RecordingDatagate> datagate_;
};

// A telephony adapter as the controller's users build it: connecting runs the
// base first and reports the outcome at once, failing a given number of times.
class AdapterUI : public TestUI {
 public:
  using TestUI::TestUI;
  void CTIConnect(CTIStringMap& params) override {
    ++depth;
    max_depth = std::max(max_depth, depth);
    CCTIUserInterface::CTIConnect(params);
    connects.push_back(params);
    connect_ticks.push_back(GetTickCount());
    if (failures > 0) {
      --failures;
      OnCTIConnectionFailed(L"Could not connect.");
    } else {
      OnCTIConnection();
    }
    --depth;
  }
  int failures = 0;
  int depth = 0;
  int max_depth = 0;
  std::vector<CTIStringMap> connects;
  std::vector<DWORD> connect_ticks;
};

// Runs the first message queued for this thread's message loop, if any.
bool DispatchOne();
// Runs what was queued for this thread's message loop, also what that queues
// in turn; returns how much ran.
int PumpMessages();

// The value of the attribute on the first node that the XPath selects in the
// document text; none when there is no such node or attribute.
inline std::optional<std::wstring> AttributeAt(const std::wstring& xml, const std::wstring& xpath,
                                               const std::wstring& attribute) {
  using platform::com::BStr;
  using platform::com::ComPtr;
  ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (!document || FAILED(document->loadXML(BStr(xml).Get(), &ok)) || ok != VARIANT_TRUE) return std::nullopt;
  ComPtr<IXMLDOMNode> node;
  if (FAILED(document->selectSingleNode(BStr(xpath).Get(), &node)) || !node) return std::nullopt;
  ComPtr<IXMLDOMElement> element;
  if (FAILED(node->QueryInterface(IXMLDOMElement::kIid, element.AsOut())) || !element) return std::nullopt;
  platform::com::Variant value;
  if (FAILED(element->getAttribute(BStr(attribute).Get(), &value)) || value.Type() != VT_BSTR) return std::nullopt;
  return value.ToText();
}

// The values of the attribute on every node that the XPath selects, in
// document order ("" for a node without it).
inline std::vector<std::wstring> AttributesAt(const std::wstring& xml, const std::wstring& xpath,
                                              const std::wstring& attribute) {
  using platform::com::BStr;
  using platform::com::ComPtr;
  std::vector<std::wstring> values;
  ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (!document || FAILED(document->loadXML(BStr(xml).Get(), &ok)) || ok != VARIANT_TRUE) {
    ADD_FAILURE() << "not a document: " << platform::WideToUtf8(xml);
    return values;
  }
  ComPtr<IXMLDOMNodeList> nodes;
  LONG count = 0;
  if (FAILED(document->selectNodes(BStr(xpath).Get(), &nodes)) || FAILED(nodes->get_length(&count))) return values;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> node;
    ComPtr<IXMLDOMElement> element;
    platform::com::Variant value;
    if (FAILED(nodes->get_item(i, &node)) || !node ||
        FAILED(node->QueryInterface(IXMLDOMElement::kIid, element.AsOut())) || !element ||
        FAILED(element->getAttribute(BStr(attribute).Get(), &value)) || value.Type() != VT_BSTR) {
      values.emplace_back();
      continue;
    }
    values.push_back(value.ToText());
  }
  return values;
}

// A controller of the test's own kind over an embedded CRM on a virtual clock.
template <class UI = TestUI>
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    crm_ = platform::deskkit::EmbeddedCrm::CreateInMemory();
    platform::deskkit::InstallCrm(crm_);
    ui_ = std::make_unique<UI>(&callback_, fixed_lines_);
    ui_->CreateControls();
    SetLogLevel(3);
    log_start_ = ReadFileText(GetLogger()->GetLogFilePath(true)).size();
    user_ = crm_->AddRecord(L"User", {{L"Username", L"agent.one@na1.test"}, {L"Name", L"Agent One"}});
    sid_ = crm_->StartSession(user_);
  }
  void TearDown() override {
    ui_.reset();
    PumpMessages();
    platform::deskkit::InstallCrm(nullptr);
    platform::InstallClock(nullptr);
  }

  // The softphone layout of the call tests: contacts and accounts by phone for
  // incoming calls, contacts for outgoing ones, users for internal ones.
  void AddLayout() {
    crm_->AddLayoutInfoField(L"Inbound", L"ANI");
    crm_->AddLayoutInfoField(L"Inbound", L"DNIS");
    crm_->AddLayoutInfoField(L"Internal", L"DNIS");
    crm_->AddLayoutInfoField(L"Internal", L"ANI");
    crm_->AddLayoutInfoField(L"Outbound", L"DNIS");
    for (const wchar_t* field : {L"Name", L"Phone"}) crm_->AddLayoutItem(L"Inbound", L"Account", field);
    for (const wchar_t* field : {L"Name", L"Phone", L"Title"}) crm_->AddLayoutItem(L"Inbound", L"Contact", field);
    for (const wchar_t* field : {L"CaseNumber", L"Subject"}) crm_->AddLayoutItem(L"Inbound", L"Case", field);
    for (const wchar_t* field : {L"Name", L"Phone"}) crm_->AddLayoutItem(L"Outbound", L"Contact", field);
    for (const wchar_t* field : {L"Name", L"Extension"}) crm_->AddLayoutItem(L"Internal", L"User", field);
  }
  // A new controller with that many fixed lines in place of the first.
  void Recreate(int fixed_lines) {
    ui_.reset();
    ui_ = std::make_unique<UI>(&callback_, fixed_lines);
    ui_->CreateControls();
  }
  // The CRM session of the host: the user, the layout and the right to
  // create call logs are read.
  void ConnectCrm() { ui_->GetDatagate()->UpdateSid(kCrmInstance, sid_); }

  // The CRM statements (queries and searches) that hold the text. Counted by
  // their text, so that the CRM workers' own statements do not disturb them.
  std::vector<std::wstring> StatementsWith(const std::wstring& text) {
    std::vector<std::wstring> found;
    for (const std::wstring& statement : crm_->Statements()) {
      if (statement.find(text) != std::wstring::npos) found.push_back(statement);
    }
    return found;
  }
  std::wstring Last() { return callback_.documents.empty() ? L"" : callback_.documents.back(); }
  size_t Documents() { return callback_.documents.size(); }
  void Send(const std::wstring& id, const CTIStringMap& params = {}) {
    ui_->UIParseIncomingXMLMessage(MessageXml(id, params).c_str());
  }
  std::wstring NewLog() { return ReadFileText(GetLogger()->GetLogFilePath(true)).substr(log_start_); }
  bool Logged(const std::wstring& text) { return NewLog().find(text) != std::wstring::npos; }

  int fixed_lines_ = 1;
  platform::ManualClock clock_;
  RecordingCallback callback_;
  std::shared_ptr<platform::deskkit::EmbeddedCrm> crm_;
  std::unique_ptr<UI> ui_;
  std::wstring user_;
  std::wstring sid_;
  size_t log_start_ = 0;
};

}  // namespace cti_test
