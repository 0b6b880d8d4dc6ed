// The controller's agent states and reason codes.
#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/form.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/user_interface.h"

namespace {
// Shows the reason code sets, passes state lists to the agent object and reacts to agent state
// reports. Commands and reports are separate paths: OnAgentStateCommand and SetAgentState carry a
// request, while OnAgentStateChange runs when a state is reported and then adjusts forms,
// sections, call logs and login status. The two share logout_after_not_ready_, which lets a logout
// from READY span two reports. The wrap-up call id links the reports to ShowReasonCodeSet, which
// can show the codes for that call.
constexpr wchar_t kId[] = L"ID";
}

// Without a reason code set nothing changes, not even the visible sections. The codes belong to
// the reason code call when one is set, otherwise to the wrap-up call. The save and none options
// can appear for wrap-up codes alone.
void CCTIUserInterface::ShowReasonCodeSet(const CTIStringMap& codes, const std::wstring& kind) {
  if (reason_code_set_ == nullptr) return;
  const bool wrapup = kind == kReasonCodeWrapup;
  reason_code_set_->SetId(kind);
  reason_code_set_->SetCodes(codes);
  const std::wstring reason_call_id = GetReasonCodeCallId();
  reason_code_set_->SetCallObjectId(!reason_call_id.empty() ? reason_call_id : GetWrapupCallId());
  reason_code_set_->SetShowSave(wrapup && GetShowWrapupSave());
  reason_code_set_->SetShowNone(wrapup && !GetShowWrapup());
  SetSectionsVisible(false, false, true, wrapup);
  UIRefresh();
}

void CCTIUserInterface::ShowWrapupReasonCodes() { ShowReasonCodeSet(GetWrapupReasonCodes(), kReasonCodeWrapup); }
void CCTIUserInterface::SetWrapupReasonCodes(const CTIStringMap& codes) { wrapup_reason_codes_ = codes; }
const CTIStringMap& CCTIUserInterface::GetWrapupReasonCodes() { return wrapup_reason_codes_; }

void CCTIUserInterface::ShowNotReadyReasonCodes() {
  ShowReasonCodeSet(GetNotReadyReasonCodes(), kReasonCodeNotReady);
}

void CCTIUserInterface::SetNotReadyReasonCodes(const CTIStringMap& codes) { not_ready_reason_codes_ = codes; }
const CTIStringMap& CCTIUserInterface::GetNotReadyReasonCodes() { return not_ready_reason_codes_; }
void CCTIUserInterface::ShowLogoutReasonCodes() { ShowReasonCodeSet(GetLogoutReasonCodes(), kReasonCodeLogout); }
void CCTIUserInterface::SetLogoutReasonCodes(const CTIStringMap& codes) { logout_reason_codes_ = codes; }
const CTIStringMap& CCTIUserInterface::GetLogoutReasonCodes() { return logout_reason_codes_; }

void CCTIUserInterface::SetAvailableAgentStates(const std::wstring& current_state, const CTIStringList& states) {
  if (agent_ == nullptr) return;
  agent_->SetCurrentState(current_state);
  agent_->EnableAgentStates(states);
}

void CCTIUserInterface::AddAgentState(const std::wstring& id, int order, const std::wstring& label) {
  if (agent_ != nullptr) agent_->AddAgentState(id, order, label);
}

std::wstring CCTIUserInterface::GetAgentState() { return agent_ != nullptr ? agent_->GetCurrentState() : L""; }

bool CCTIUserInterface::IsBusyState(std::wstring state) { return state == kAgentBusy || state == kAgentWrapup; }

// Acts on a logout request alone, by turning automatic login off; the agent object's state is not
// touched here.
void CCTIUserInterface::SetAgentState(CTIStringMap& params) {
  if (params[kId] == kAgentLogout) SetAutoLogin(false);
}

void CCTIUserInterface::OnAgentStateCommand(CTIStringMap& params) {
  if (GetAgentState() == kAgentReady && params[kId] == kAgentLogout) {
    // Logging out from READY goes through NOT_READY; the NOT_READY report
    // asks for the logout.
    logout_after_not_ready_ = true;
    CTIStringMap not_ready{{kId, kAgentNotReady}};
    SetAgentState(not_ready);
    return;
  }
  SetAgentState(params);
}

void CCTIUserInterface::OnAgentStateChange(const std::wstring& state) {
  CScopedLock lock(this);
  LogString(2, L"CCTIUserInterface::OnAgentStateChange: %s.", state);
  if (IsConnected()) {
    HideProgress();
    HideStatus();
  }
  HideLineMessages();

  if (!IsBusyState(state)) {
    // The finished calls are closed: answered ones are saved, the others go.
    std::vector<std::unique_ptr<CCTICallLog>> finished = std::move(call_logs_);
    call_logs_.clear();
    for (auto& log : finished) {
      // The list was emptied first because SaveCallLog erases from call_logs_, which would upset a
      // loop over it. Finding no entry there, SaveCallLog takes ownership of the bare pointer, so
      // release() is needed: with get() two owners would delete the same log.
      if (log->IsEstablished()) SaveCallLog(log.release(), false);
    }
    SetReasonCodeCallId(L"");
  }

  if (state == kAgentLogout) {
    AllowDialpadOnFixedLines(false);
    SetLoggedIn(false);
    if (login_form_ != nullptr) {
      login_form_->SetValues(login_params_);
      if (IsConnected()) login_form_->SetVisible(true);
    }
    SetSectionsVisible(false, false, false, false);
    // Empties the previous calls too, so it has to come after the established logs were handed to
    // SaveCallLog above.
    ClearCallLogs();
    UIRefresh();
    return;
  }

  if (state == kAgentWrapup) {
    AllowDialpadOnFixedLines(false);
    if (login_form_ != nullptr) login_form_->SetVisible(false);
    for (const auto& log : call_logs_) {
      CCTILine* line = GetLine(log->GetLine());
      // Only a line still on its call supplies a duration and the wrap-up id; with several such
      // lines the last log in the list decides the id.
      if (line == nullptr || line->GetState() != kLineOnCall) continue;
      log->SetDuration(line->GetCallDuration());
      SetWrapupCallId(line->GetCallObjectId());
    }
    // Has to follow the loop, since ShowReasonCodeSet may fall back on the wrap-up call id set
    // there.
    ShowWrapupReasonCodes();
    UIRefresh();
    return;
  }

  if (state == kAgentReady) {
    AllowDialpadOnFixedLines(true);
    SetSectionsVisible(true, true, false, true);
    for (int number = 1; number <= GetFixedLineCount(); ++number) CancelDialMode(number, kDialpadDial, false);
  } else if (state == kAgentNotReady) {
    AllowDialpadOnFixedLines(true);
    if (logout_after_not_ready_) {
      // Cleared before the request, so that a further NOT_READY report does not ask for another
      // logout.
      logout_after_not_ready_ = false;
      CTIStringMap logout{{kId, kAgentLogout}};
      SetAgentState(logout);
    } else {
      SetSectionsVisible(true, true, false, true);
      if (!pending_dial_params_.empty()) {
        // Taken out of the member before dialling, so that a report arriving during DialNumber
        // cannot dial it again.
        CTIStringMap pending = std::move(pending_dial_params_);
        pending_dial_params_.clear();
        DialNumber(pending);
      }
    }
  } else {
    SetSectionsVisible(true, true, false, true);
  }
  if (login_form_ != nullptr) login_form_->SetVisible(false);
  SetLoggedIn(true);
  UIRefresh();
}

void CCTIUserInterface::OnReasonCodeWrapupCommand(CTIStringMap& params) {
  const std::wstring code = params[kId];
  const std::wstring normalised = code == kReasonCodeNone ? std::wstring() : code;
  // Written back, so that an adapter running this first reads it there.
  params[kId] = normalised;
  if (reason_code_set_ != nullptr) reason_code_set_->SetSelectedCode(normalised);
  if (CCTICallLog* log = FindCallLog(params[L"CALL_OBJECT_ID"])) log->SetDisposition(normalised);
}
