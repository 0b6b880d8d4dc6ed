// The controller's list of call logs and the previous calls.
#include "callpane/framework/call_log.h"
#include "callpane/framework/user_interface.h"

CCTICallLog* CCTIUserInterface::FindCallLog(const std::wstring& call_id) {
  CScopedLock lock(this);
  for (const auto& log : call_logs_) {
    if (log->GetCallObjectId() == call_id) return log.get();
  }
  return nullptr;
}

CCTICallLog* CCTIUserInterface::FindCallLogByLine(int line_number) {
  CScopedLock lock(this);
  for (const auto& log : call_logs_) {
    if (log->GetLine() == line_number) return log.get();
  }
  return nullptr;
}

void CCTIUserInterface::SaveCallLog(CCTICallLog* log, bool) {
  if (log == nullptr) return;
  CScopedLock lock(this);
  // The CRM record is written by the CRM data access's save worker, once
  // there is one; the log moves to the previous calls either way.
  std::unique_ptr<CCTICallLog> owned;
  for (auto it = call_logs_.begin(); it != call_logs_.end(); ++it) {
    if (it->get() != log) continue;
    owned = std::move(*it);
    call_logs_.erase(it);
    break;
  }
  if (owned == nullptr) owned.reset(log);
  if (previous_calls_ == nullptr) return;
  previous_calls_->AddCallLog(std::move(owned));
  previous_calls_->SetVisible(true);
}

void CCTIUserInterface::AddCallLog(CCTICallLog* log) {
  if (log == nullptr) return;
  CScopedLock lock(this);
  std::unique_ptr<CCTICallLog> owned;
  if (previous_calls_ != nullptr) owned = previous_calls_->RemoveCallLog(log);
  if (owned == nullptr) owned.reset(log);
  call_logs_.push_back(std::move(owned));
}

void CCTIUserInterface::ClearCallLogs() {
  CScopedLock lock(this);
  call_logs_.clear();
  if (previous_calls_ != nullptr) previous_calls_->Clear();
}
