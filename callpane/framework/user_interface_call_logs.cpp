// The controller's call logs: one per call, kept while the call and its
// wrap-up last, handed to the CRM's save worker and then to the previous
// calls; and the page's commands that edit them.
#include <algorithm>

#include "callpane/framework/agent.h"
#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "callpane/framework/user_interface_internal.h"
#include "win32/clock.h"

using cti::ui::kParamCallObjectId;
using cti::ui::kParamId;
using cti::ui::ValueOf;

namespace {

constexpr wchar_t kPreviousCalls[] = L"PREVIOUS";

// The short date and the time without seconds of the user's locale, which
// here is the platform's default one (United States English).
std::wstring ShortDate(const SYSTEMTIME& now) {
  return platform::FormatWide(L"%u/%u/%04u", now.wMonth, now.wDay, now.wYear);
}

std::wstring TimeWithoutSeconds(const SYSTEMTIME& now) {
  const unsigned hour12 = now.wHour % 12 == 0 ? 12 : now.wHour % 12;
  return platform::FormatWide(L"%u:%02u %s", hour12, now.wMinute, now.wHour < 12 ? L"AM" : L"PM");
}

// The subject of a new call log: the template with "{0}" standing for the
// date and "{1}" for the time.
std::wstring CallLogSubject(const std::wstring& format) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ReplaceAll(ReplaceAll(format, L"{0}", ShortDate(now)), L"{1}", TimeWithoutSeconds(now));
}

}  // namespace

CCTICallLog* CCTIUserInterface::CreateCallLog(int line_number, const std::wstring& call_id, int call_type) {
  CScopedLock lock(this);
  auto log =
      std::make_unique<CCTICallLog>(this, CallLogSubject(GetDatagate()->GetCallLogSubjectFormat()), line_number, true);
  log->SetCallObjectId(call_id);
  log->SetCallType(call_type);
  call_logs_.push_back(std::move(log));
  return call_logs_.back().get();
}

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
  // The save worker takes a copy of the log's data; without a worker nothing
  // is saved and the CRM data access says so.
  GetDatagate()->UpsertCallLog(log);
  // The log moves to the previous calls either way.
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

void CCTIUserInterface::OnCallLogSaved(const std::wstring& call_id, const std::wstring& record_id) {
  CScopedLock lock(this);
  // A later save of the same log updates that record. A log that has left
  // the previous calls is not looked for elsewhere.
  if (previous_calls_ != nullptr) {
    if (CCTICallLog* log = previous_calls_->FindCallLog(call_id)) log->SetId(record_id);
  }
  UIRefresh();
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

void CCTIUserInterface::AddLogObjectForCall(const std::wstring& call_id, const std::wstring& object_id,
                                            const std::wstring& object_label, const std::wstring& object_name,
                                            const std::wstring& entity_name, bool update_call) {
  CScopedLock lock(this);
  CCTILine* line = GetLineByCallId(call_id);
  if (line == nullptr) return;
  const int line_number = line->GetLineNumber();
  for (const auto& log : call_logs_) {
    if (log->GetLine() != line_number) continue;
    std::wstring id = object_id;
    log->AddLogObject(id, object_label, object_name, entity_name, update_call, true);
  }
}

void CCTIUserInterface::OnAddLogObjectCommand(CTIStringMap& params) {
  CScopedLock lock(this);
  const std::wstring object_id = ValueOf(params, kParamId);
  const std::wstring object_label = ValueOf(params, L"OBJECT_LABEL");
  const std::wstring object_name = ValueOf(params, L"OBJECT_NAME");
  const std::wstring entity_name = ValueOf(params, cti::ui::kParamEntityName);
  const int line_count = GetLineCount();
  const bool in_wrapup = GetAgentState() == kAgentWrapup;
  const std::wstring wrapup_call_id = GetWrapupCallId();
  // The record enters every open call log; it is selected in those of the
  // calls in progress (a held call only while it is the only line) and of the
  // call in wrap-up.
  for (const auto& log : call_logs_) {
    CCTILine* line = GetLineByCallId(log->GetCallObjectId());
    const bool in_progress = line != nullptr && (line->GetState() != kLineOnHold || line_count == 1);
    const bool select = in_progress || (in_wrapup && log->GetCallObjectId() == wrapup_call_id);
    std::wstring id = object_id;
    log->AddLogObject(id, object_label, object_name, entity_name, true, select);
  }
  UIRefresh();
}

void CCTIUserInterface::OnSelectLogObjectCommand(CTIStringMap& params) {
  CScopedLock lock(this);
  const std::wstring call_id = ValueOf(params, kParamCallObjectId);
  if (!call_id.empty()) {
    // "WHO_NONE" and "WHAT_NONE" clear the selection.
    if (CCTICallLog* log = FindCallLog(call_id)) log->SelectLogObject(ValueOf(params, kParamId), true);
  }
  UIRefresh();
}

void CCTIUserInterface::OnToggleTwistyCommand(CTIStringMap& params) {
  const std::wstring id = ValueOf(params, kParamId);
  if (id == kPreviousCalls) {
    if (previous_calls_ != nullptr) previous_calls_->SetOpen(!previous_calls_->IsOpen());
  } else if (CCTICallLog* log = FindCallLogByLine(TextToInt(id))) {
    log->SetOpen(!log->IsOpen());
  }
  UIRefresh();
}

void CCTIUserInterface::OnUpdateCommentsCommand(CTIStringMap& params) {
  const std::wstring call_id = ValueOf(params, kParamCallObjectId);
  if (call_id.empty()) return;
  // No rendering: the page already shows what the agent typed.
  if (CCTICallLog* log = FindCallLog(call_id)) log->SetComments(ValueOf(params, L"VALUE"));
}
