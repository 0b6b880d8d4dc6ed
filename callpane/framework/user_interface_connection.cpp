// The controller's side of the telephony connection and of the agent's login:
// progress and status, the kept connection and login parameters, the login
// form or an automatic login when the connection comes up, reconnecting after
// a failure, and the CRM session of the host.
#include <memory>

#include "callpane/framework/datagate.h"
#include "callpane/framework/form.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/user_interface.h"
#include "callpane/framework/user_interface_internal.h"
#include "win32/clock.h"
#include "win32/messages.h"
#include "win32/threads.h"

using cti::ui::ValueOf;

namespace {

// Ids of the progress bar and the status text, turned into text by the page.
constexpr wchar_t kProgressConnecting[] = L"CONNECTING";
constexpr wchar_t kProgressReconnecting[] = L"RECONNECTING";
constexpr wchar_t kProgressLoggingIn[] = L"LOGGING_IN";
constexpr wchar_t kStatusConnectionFailed[] = L"CONNECTION_FAILED";

// The dialing prefixes of the call-centre definition.
constexpr wchar_t kOutsidePrefixKey[] = L"/reqDialingOptions/reqOutsidePrefix";
constexpr wchar_t kLongDistancePrefixKey[] = L"/reqDialingOptions/reqLongDistPrefix";
constexpr wchar_t kInternationalPrefixKey[] = L"/reqDialingOptions/reqInternationalPrefix";

// The pause after a connection failure before the next attempt.
constexpr DWORD kReconnectPauseMs = 2000;

// The saved parameters count as changed when the new ones have another number
// of entries or another value for one of the saved names (a missing name
// reads as the empty text).
bool ParamsChanged(const CTIStringMap& saved, const CTIStringMap& params) {
  if (saved.size() != params.size()) return true;
  for (const auto& [name, value] : saved) {
    if (ValueOf(params, name) != value) return true;
  }
  return false;
}

}  // namespace

void CCTIUserInterface::CTIConnect(CTIStringMap& params) {
  ++*connect_attempts_;
  ShowProgress(kProgressConnecting, L"");
  if (&params != &connection_params_) connection_params_ = params;
  SetOutsidePrefix(ValueOf(connection_params_, kOutsidePrefixKey));
  SetLongDistancePrefix(ValueOf(connection_params_, kLongDistancePrefixKey));
  SetInternationalPrefix(ValueOf(connection_params_, kInternationalPrefixKey));
  CCTILogger* logger = GetLogger();
  if (logger == nullptr || logger->GetLevel() < 2) return;
  for (const auto& [name, value] : connection_params_) {
    const std::wstring shown = cti::ui::IsSecretParameter(name) ? std::wstring(kLogSecretMask) : value;
    logger->Log(2, L"Found connection parameter %s=%s.", name.c_str(), shown.c_str());
  }
}

void CCTIUserInterface::OnCTIConnection() {
  LogString(2, L"OnCTIConnection called.", L"");
  SetConnected(true);
  if (login_form_ != nullptr) login_form_->SetValues(login_params_);
  HideProgress();
  HideStatus();
  if (relogin_requested_) {
    relogin_requested_ = false;
    // A copy: the login handlers may add names to the map they are given.
    CTIStringMap params = login_params_;
    OnLoginCommand(params);
  } else if (GetAutoLogin() && !login_params_.empty()) {
    LogString(2, L"CCTIUserInterface::OnCTIConnection: Autologin is true.  Automatically logging in.", L"");
    CTIStringMap params = login_params_;
    OnLoginCommand(params);
  } else if (login_form_ != nullptr) {
    login_form_->SetVisible(true);
  }
  UIRefresh();
}

void CCTIUserInterface::OnCTIConnectionFailed(const std::wstring& failure) {
  LogString(1, L"CCTIUserInterface::OnCTIConnectionFailed: Connection failure.", L"");
  SetSectionsVisible(false, false, false, false);
  ShowStatus(true, kStatusConnectionFailed, failure);
  UIRefresh();
  // The adapter's thread handles nothing else meanwhile.
  Sleep(kReconnectPauseMs);
  SetConnected(false);
  if (GetAutoReconnect()) {
    ShowProgress(kProgressReconnecting, L"");
    ScheduleReconnect();
  }
  UIRefresh();
}

void CCTIUserInterface::ScheduleReconnect() {
  // The attempt runs from the message loop after this failure's handling has
  // returned, so attempts follow one another instead of nesting. A CONNECT
  // of the host in between makes it void.
  const std::weak_ptr<unsigned> attempts = connect_attempts_;
  const unsigned expected = *connect_attempts_;
  platform::EnsureMessageQueue();
  const BOOL queued = platform::PostCall(GetCurrentThreadId(), [this, attempts, expected] {
    const std::shared_ptr<unsigned> alive = attempts.lock();
    if (alive == nullptr || *alive != expected || !GetAutoReconnect()) return;
    CTIConnect(connection_params_);
  });
  if (!queued) {
    LogString(1, L"CCTIUserInterface::OnCTIConnectionFailed: Could not queue the reconnect attempt.", L"");
  }
}

void CCTIUserInterface::OnCTIConnectionClosed() {
  LogString(2, L"CCTIUserInterface::OnCTIConnectionClosed: Connection closed.", L"");
  SetConnected(false);
  UIRefresh();
}

void CCTIUserInterface::OnLoginCommand(CTIStringMap& params) {
  if (login_form_ != nullptr) login_form_->SetVisible(false);
  HideStatus();
  ShowProgress(kProgressLoggingIn, L"");
  // The page shows the progress before the adapter's login starts.
  UIRefresh();
  // Automatic logins never rewrite the saved parameters.
  if (GetAutoLogin() && !login_params_.empty()) return;
  if (!ParamsChanged(login_params_, params)) return;
  if (&params != &login_params_) login_params_ = params;
  GetDatagate()->SaveUserParamsToCustomSetup(login_params_);
}

void CCTIUserInterface::SetReloginParams(const CTIStringMap& params) {
  if (&params != &login_params_) login_params_ = params;
  relogin_requested_ = true;
}

void CCTIUserInterface::OnUpdateSidCommand(CTIStringMap& params) {
  GetDatagate()->UpdateSid(params[L"INSTANCE"], params[L"SID"]);
}
