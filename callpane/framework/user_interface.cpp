/*
 * Keeps the softphone's controls and settings and renders them as one XML document for the
 * adapter's callback. CreateControls fills the model and DestroyControls empties most of it again;
 * outside that span the agent and reason codes are null. Setters change only the model, and the
 * host sees the result when UIRefresh next runs, either called directly or through a refresh
 * argument. Operations that hold the object's lock call others that take it again, such as
 * UIRefresh calling ToXML, so the lock has to be re-entrant.
 */
#include "callpane/framework/user_interface.h"

#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/dom.h"
#include "callpane/framework/form.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/party.h"

// Has an empty body instead of being pure, so an adapter object without a tray menu need not
// override it.
void ICTIAdapterCallback::SendTrayMenuXML(std::wstring) {}

// --- Construction, controls and rendering ---

CCTIUserInterface::CCTIUserInterface(ICTIAdapterCallback* callback, int fixed_line_count)
    : status_(L"", L""), fixed_line_count_(fixed_line_count), callback_(callback) {
  CreateLogger(kCtiConnectorLog);
  status_.SetVisible(false);
  // Matches the initial value of logged_in_, so that even the first document carries the
  // attribute.
  SetAttribute(L"LOGGED_IN", false);
}

CCTIUserInterface::~CCTIUserInterface() {
  // The derived part is already gone here, so an adapter's override of DestroyControls does not
  // run. An adapter that needs its own cleanup must do it before this destructor starts.
  CCTIUserInterface::DestroyControls();
  CScopedLock lock(this);
  // Lines refer to cached parties, so the parties go after the lines.
  party_cache_.clear();
  displaced_parties_.clear();
  call_logs_.clear();
  previous_calls_.reset();
  login_form_.reset();
}

// Separate from the constructor, where the virtual CreateLoginForm and GetFixedLineCount could not
// reach an adapter's overrides. Lines are appended, so DestroyControls must come between two
// calls; otherwise each number would exist twice and GetLine would return only the older line.
void CCTIUserInterface::CreateControls() {
  CScopedLock lock(this);
  login_form_ = CreateLoginForm();
  if (login_form_ != nullptr) login_form_->SetVisible(false);
  agent_ = std::make_unique<CCTIAgent>();
  agent_->SetVisible(false);
  for (int number = 1; number <= GetFixedLineCount(); ++number) {
    auto line = std::make_unique<CCTILine>(this, number, true);
    line->SetVisible(false);
    lines_.push_back(std::move(line));
  }
  reason_code_set_ = std::make_unique<CCTIReasonCodeSet>();
  reason_code_set_->SetVisible(false);
  // Replaces any earlier object, so the history of previous calls ends here and not in
  // DestroyControls.
  previous_calls_ = std::make_unique<CCTIPreviousCalls>();
}

// The login form, call logs, previous calls and cached parties stay. Pointers handed out earlier
// by GetLine or GetDatagate are invalid afterwards.
void CCTIUserInterface::DestroyControls() {
  CScopedLock lock(this);
  agent_.reset();
  lines_.clear();
  reason_code_set_.reset();
  datagate_.reset();
}

std::unique_ptr<CCTIForm> CCTIUserInterface::CreateLoginForm() { return nullptr; }

void CCTIUserInterface::UIRefresh() {
  CScopedLock lock(this);
  platform::com::ComPtr<IXMLDOMDocument> document = cti::dom::CreateDocument();
  if (!document) {
    LogString(1, L"CCTIUserInterface::UIRefresh: Failed to CreateInstance on an XML DOM", L"");
    return;
  }
  // Declared outside the try block so that the callback runs after it: an exception from the
  // callback reaches the caller and is not logged as a rendering failure.
  std::wstring xml;
  try {
    CTIFragment fragment = ToXML(document.Get());
    cti::dom::Append(document.Get(), fragment.Get());
    xml = cti::dom::Xml(document.Get());
  } catch (const platform::com::ComError& error) {
    LogString(1, L"CCTIUserInterface::UIRefresh: Failed to render the softphone: %s", error.ErrorMessage());
    return;
  } catch (const std::exception& error) {
    LogString(1, L"CCTIUserInterface::UIRefresh: Failed to render the softphone: %s",
              platform::Utf8ToWide(error.what()));
    return;
  }
  // The lock is still held, so other threads that need it wait until the callback returns.
  if (callback_ != nullptr) callback_->SendUIXML(std::move(xml));
}

CTIFragment CCTIUserInterface::ToXML(IXMLDOMDocument* document) {
  CScopedLock lock(this);
  if (document == nullptr) platform::com::IssueError(E_POINTER);
  CTIFragment fragment = cti::dom::NewFragment(document);
  platform::com::ComPtr<IXMLDOMElement> root = cti::dom::NewElement(document, L"CTIUserInterface");
  WriteAttributes(document, root.Get());
  IXMLDOMElement* element = root.Get();
  // The order of these calls is the order of the elements in the document.
  AppendChildXML(document, element, &status_);
  AppendChildXML(document, element, &progress_);
  AppendChildXML(document, element, login_form_.get());
  AppendChildXML(document, element, agent_.get());
  AppendChildXML(document, element, reason_code_set_.get());
  for (const auto& line : lines_) AppendChildXML(document, element, line.get());
  for (const auto& log : call_logs_) AppendChildXML(document, element, log.get());
  AppendChildXML(document, element, previous_calls_.get());
  AppendChildXML(document, element, &logo_);
  cti::dom::Append(fragment.Get(), element);
  return fragment;
}

// --- Accessors ---

void CCTIUserInterface::SetShowWrapup(bool show) { show_wrapup_ = show; }
bool CCTIUserInterface::GetShowWrapup() { return show_wrapup_; }
void CCTIUserInterface::SetOption1(bool option) { option1_ = option; }
bool CCTIUserInterface::GetOption1() { return option1_; }
void CCTIUserInterface::SetOption2(bool option) { option2_ = option; }
bool CCTIUserInterface::GetOption2() { return option2_; }
void CCTIUserInterface::SetShowWrapupSave(bool show) { show_wrapup_save_ = show; }
bool CCTIUserInterface::GetShowWrapupSave() { return show_wrapup_save_; }
bool CCTIUserInterface::IsConnected() { return connected_; }
void CCTIUserInterface::SetConnected(bool connected) { connected_ = connected; }
bool CCTIUserInterface::IsLoggedIn() { return logged_in_; }

// The flag answers IsLoggedIn while the attribute goes into the rendered document, so both must
// change together.
void CCTIUserInterface::SetLoggedIn(bool logged_in) {
  logged_in_ = logged_in;
  SetAttribute(L"LOGGED_IN", logged_in);
}

bool CCTIUserInterface::GetOption3() { return option3_; }
void CCTIUserInterface::SetOption3(bool option) { option3_ = option; }
bool CCTIUserInterface::GetAutoLogin() { return auto_login_; }
void CCTIUserInterface::SetAutoLogin(bool auto_login) { auto_login_ = auto_login; }
void CCTIUserInterface::SetAllowSingleStepTransfer(bool allow) { allow_single_step_transfer_ = allow; }
bool CCTIUserInterface::GetAllowSingleStepTransfer() { return allow_single_step_transfer_; }
void CCTIUserInterface::SetAllowSingleStepConference(bool allow) { allow_single_step_conference_ = allow; }
bool CCTIUserInterface::GetAllowSingleStepConference() { return allow_single_step_conference_; }
void CCTIUserInterface::SetAutoReconnect(bool reconnect) { auto_reconnect_ = reconnect; }
bool CCTIUserInterface::GetAutoReconnect() { return auto_reconnect_; }
void CCTIUserInterface::SetUserId(const std::wstring& user) { user_id_ = user; }
std::wstring CCTIUserInterface::GetUserId() { return user_id_; }
void CCTIUserInterface::SetWrapupCallId(const std::wstring& call_id) { wrapup_call_id_ = call_id; }
std::wstring CCTIUserInterface::GetWrapupCallId() { return wrapup_call_id_; }
void CCTIUserInterface::SetReasonCodeCallId(const std::wstring& call_id) { reason_code_call_id_ = call_id; }
std::wstring CCTIUserInterface::GetReasonCodeCallId() { return reason_code_call_id_; }
void CCTIUserInterface::SetOutsidePrefix(const std::wstring& prefix) { outside_prefix_ = prefix; }
std::wstring CCTIUserInterface::GetOutsidePrefix() { return outside_prefix_; }
void CCTIUserInterface::SetLongDistancePrefix(const std::wstring& prefix) { long_distance_prefix_ = prefix; }
std::wstring CCTIUserInterface::GetLongDistancePrefix() { return long_distance_prefix_; }
void CCTIUserInterface::SetInternationalPrefix(const std::wstring& prefix) { international_prefix_ = prefix; }
std::wstring CCTIUserInterface::GetInternationalPrefix() { return international_prefix_; }
// Only stored here; the agent section follows at the next SetSectionsVisible.
void CCTIUserInterface::SetShowAgent(bool show) { show_agent_ = show; }
void CCTIUserInterface::SetLogoImageUrl(const std::wstring& url) { logo_.SetImageUrl(url); }
CCTIPreviousCalls* CCTIUserInterface::GetPreviousCalls() { return previous_calls_.get(); }
// The configured number, available even before CreateControls; GetLineCount tells how many lines
// exist now.
int CCTIUserInterface::GetFixedLineCount() { return fixed_line_count_; }

// The new value is not compared with the old one, so each call asks for a save, even for an
// unchanged extension. GetExtension returns the new text at once, whatever becomes of the save.
void CCTIUserInterface::SetExtension(const std::wstring& extension) {
  extension_ = extension;
  // Stored for the CRM user through the CRM data access's save worker.
  GetDatagate()->SaveUserExtension(extension);
}

std::wstring CCTIUserInterface::GetExtension() { return extension_; }

// Created on first use. A call after DestroyControls, including one through SetExtension, builds a
// new data access object.
CCTIDatagate* CCTIUserInterface::GetDatagate() {
  if (!datagate_) datagate_ = std::make_unique<CCTIDatagate>(this);
  return datagate_.get();
}

void CCTIUserInterface::SetLoginParams(const CTIStringMap& params) { login_params_ = params; }
// Returns a reference to the member, so a later SetLoginParams changes what the holder of it sees.
const CTIStringMap& CCTIUserInterface::GetLoginParams() { return login_params_; }

// --- Status and progress ---

void CCTIUserInterface::HideProgress() { progress_.SetVisible(false); }

// Progress bar and status share one place in turn: showing either hides the other. Hiding one does
// not bring the other back, and neither operation refreshes the display.
void CCTIUserInterface::ShowProgress(const std::wstring& id, const std::wstring& label) {
  progress_.SetId(id);
  progress_.SetLabel(label);
  progress_.SetVisible(true);
  HideStatus();
}

void CCTIUserInterface::HideStatus() { status_.SetVisible(false); }

void CCTIUserInterface::ShowStatus(bool error, const std::wstring& id, const std::wstring& label) {
  status_.SetId(id);
  status_.SetLabel(label);
  status_.SetError(error);
  status_.SetVisible(true);
  HideProgress();
}

// --- Lines ---

int CCTIUserInterface::GetLineCount() {
  CScopedLock lock(this);
  return static_cast<int>(lines_.size());
}

// Searches by number because the position in the list is not the line number. The line stays owned
// by the controller, and callers must expect null for an unknown number.
CCTILine* CCTIUserInterface::GetLine(int line_number) {
  CScopedLock lock(this);
  for (const auto& line : lines_) {
    if (line->GetLineNumber() == line_number) return line.get();
  }
  if (CCTILogger* logger = GetLogger()) logger->Log(2, L"CCTIUserInterface::GetLine: Line %d not found.", line_number);
  return nullptr;
}

CCTILine* CCTIUserInterface::GetLineByCallId(const std::wstring& call_id) {
  CScopedLock lock(this);
  // An empty id must not be compared, or it would match the first line whose own call id is empty.
  if (!call_id.empty()) {
    for (const auto& line : lines_) {
      if (line->GetCallObjectId() != call_id) continue;
      if (CCTILogger* logger = GetLogger()) {
        logger->Log(2, L"CCTIUserInterface::GetLineByCallId: Call ID %s is on line %d.", call_id.c_str(),
                    line->GetLineNumber());
      }
      return line.get();
    }
  }
  LogString(2, L"CCTIUserInterface::GetLineByCallId: No line found for call ID %s.", call_id);
  return nullptr;
}

// The empty text also stands for an unknown line, so callers cannot tell that from a line whose
// call id is empty.
std::wstring CCTIUserInterface::GetLineCallId(int line_number) {
  CCTILine* line = GetLine(line_number);
  return line != nullptr ? line->GetCallObjectId() : std::wstring();
}

CCTILine* CCTIUserInterface::FindIdleFixedLine() {
  CScopedLock lock(this);
  for (const auto& line : lines_) {
    if (line->IsFixed() && line->GetState() == kLineOpen) return line.get();
  }
  return nullptr;
}

void CCTIUserInterface::SetLineButtons(int line_number, const CTIButtonList& buttons, bool refresh) {
  if (CCTILine* line = GetLine(line_number)) line->ShowButtons(buttons);
  // Runs even when the line was not found. Each refresh renders the whole softphone, so a caller
  // making several changes can pass false until the last one.
  if (refresh) UIRefresh();
}

void CCTIUserInterface::SetFixedLineButtons(const CTIButtonList& buttons, bool refresh) {
  CScopedLock lock(this);
  for (const auto& line : lines_) {
    if (!line->IsFixed()) continue;
    line->ShowButtons(buttons);
    break;
  }
  if (refresh) UIRefresh();
}

void CCTIUserInterface::SetSectionsVisible(bool agent, bool lines, bool reason_codes, bool call_logs) {
  CScopedLock lock(this);
  // SetShowAgent(false) overrides the argument, so the agent section stays hidden even when it is
  // asked for.
  if (agent_ != nullptr) agent_->SetVisible(agent && show_agent_);
  for (const auto& line : lines_) line->SetVisible(lines);
  if (reason_code_set_ != nullptr) reason_code_set_->SetVisible(reason_codes);
  // Tested only at this moment: a log whose call is established later needs another call to become
  // visible.
  for (const auto& log : call_logs_) log->SetVisible(call_logs && log->IsEstablished());
  if (previous_calls_ != nullptr) previous_calls_->SetVisible(call_logs);
}

void CCTIUserInterface::HideLineMessages() {
  for (const auto& line : lines_) line->HideMessage();
}

void CCTIUserInterface::AddButtonToLines(int number, CCTIButton* button) {
  CScopedLock lock(this);
  if (button == nullptr) return;
  // Reaches only the lines present now; each needs its own clone because the caller keeps the
  // template.
  for (const auto& line : lines_) line->SetButton(number, button->Clone());
}

void CCTIUserInterface::RemoveButtonFromLines(int number) {
  CScopedLock lock(this);
  for (const auto& line : lines_) line->RemoveButton(number);
}

void CCTIUserInterface::AllowDialpadOnFixedLines(bool allow) {
  for (const auto& line : lines_) {
    if (line->IsFixed()) line->SetAllowDialpad(allow);
  }
}

// Judges by parties and not by the OPEN state that FindIdleFixedLine tests. With no lines at all
// the answer is true.
bool CCTIUserInterface::AreAllLinesIdle() {
  CScopedLock lock(this);
  for (const auto& line : lines_) {
    if (line->GetPartyCount() != 0) return false;
  }
  return true;
}

// --- Info-field labels ---

void CCTIUserInterface::SetInfoFieldLabel(const std::wstring& id, const std::wstring& label) {
  info_field_labels_[id] = label;
}

std::wstring CCTIUserInterface::GetInfoFieldLabel(const std::wstring& id) {
  // Uses find because operator[] would add an empty label for each unknown id that is asked for.
  const auto found = info_field_labels_.find(id);
  return found != info_field_labels_.end() ? found->second : std::wstring();
}
