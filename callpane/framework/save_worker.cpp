/*
 * Writes call logs, the user's extension and login parameters to the CRM on a worker thread, so
 * that callers do not wait for the server. The public methods copy what a save needs into a
 * SaveRequest and post it to the worker. The worker has its own session; it first looks up the
 * closed task status and the subject format for the datagate, then handles requests one at a time
 * in posting order. A saved call log is reported through the hidden window to the request's owner,
 * while failures go to the log.
 */
#include "callpane/framework/save_worker.h"

#include <atomic>
#include <vector>

#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/datagate_internal.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/record_ids.h"
#include "callpane/framework/user_interface.h"
#include "com/creation.h"
#include "win32/clock.h"
#include "win32/locale.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::Variant;
using namespace cti::datagate;

namespace {

// Used when the status query works but yields no closed status with a label. An error in the query
// leaves the datagate's status as it was.
constexpr wchar_t kDefaultClosedStatus[] = L"Completed";
constexpr wchar_t kDefaultSubjectFormat[] = L"Call {0} {1}";
constexpr wchar_t kPasswordParam[] = L"PASSWORD";
// The desktop library's time-outs for this worker's session: its writes may
// take longer than the searches and reads of the others.
constexpr LONG kSaveSessionTimeout = 45;

// Counts requests and replies alike. They are created and freed on different threads, so the
// counter is atomic.
std::atomic<int> g_live_requests{0};

// Turns a null session, a failed call and a missing record into the same kind of exception, so
// that callers can use the result without testing it.
ComPtr<ICirlaRecord> NewRecord(ICirlaSession* session, const wchar_t* object) {
  if (session == nullptr) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
  ComPtr<ICirlaRecord> record;
  Check(session->NewRecord(BStr(object).Get(), &record));
  if (!record) platform::com::IssueError(E_POINTER, L"The CRM gave no record.");
  return record;
}

// The name stays in the session's header after this call, so a change made for one save has to be
// undone afterwards.
void SetClientName(ICirlaSession* session, const std::wstring& client) {
  if (session == nullptr) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
  Check(session->SetSoapHeader(BStr(L"CallOptions").Get(), BStr(L"client").Get(), BStr(client).Get()));
}

// After a failed save too: the session's later writes (call logs) go out as
// the adapter's own client.
void RestoreClientName(ICirlaSession* session) {
  // An error is dropped here because the callers are already inside a catch block, and a second
  // exception would escape from it.
  try {
    SetClientName(session, kCrmClientName);
  } catch (const ComError&) {
  }
}

// The record's error number after a create or an update (0: written).
LONG RecordError(ICirlaRecord* record, std::wstring* text) {
  LONG error = 0;
  // When the number itself cannot be read, the result is 0, the same as for a written record.
  if (FAILED(record->get_ErrorNumber(&error))) return 0;
  if (error != 0 && text != nullptr) {
    BStr error_text;
    record->get_ErrorText(&error_text);
    *text = error_text.Text();
  }
  return error;
}

// Today in the user's default locale, "MM/dd/yyyy".
std::wstring Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  // Month first, with leading zeros: month 3 and day 5 start the text with 03/05. Ten characters
  // and the terminator fit the buffer of 16.
  swprintf(text, sizeof text / sizeof text[0], L"%02u/%02u/%04u", static_cast<unsigned>(now.wMonth),
           static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wYear));
  return text;
}

// An unknown type gives an empty text, which is written to the Task as it is.
const wchar_t* CallTypeText(int call_type) {
  switch (call_type) {
    case kCallOutbound: return L"Outbound";
    case kCallInternal: return L"Internal";
    case kCallInbound: return L"Inbound";
    default: return L"";
  }
}

// Takes the first row that has no error, is marked closed and has a label. A ComError is not
// caught here; it passes on to ThreadInitializeSave, which logs it.
std::wstring ClosedTaskStatus(ICirlaSession* session) {
  const ComPtr<ICirlaQueryResult> statuses = RunQuery(session, L"Select MasterLabel, IsClosed From TaskStatus");
  for (const ComPtr<ICirlaRecord>& record : RecordsOf(statuses.Get())) {
    LONG error = 0;
    if (FAILED(record->get_ErrorNumber(&error)) || error != 0) continue;
    ComPtr<ICirlaField> closed;
    Check(record->get_Field(Variant(L"IsClosed").Get(), &closed));
    Variant value;
    if (closed) Check(closed->get_Value(&value));
    if (!IsTrueValue(value.Get())) continue;
    const std::wstring label = CCTIDatagate::GetFieldValue(session, record.Get(), L"MasterLabel");
    if (!label.empty()) return label;
  }
  return kDefaultClosedStatus;
}

// The call-log subject label of the user's locale, "" when there is none.
std::wstring SubjectLabel(ICirlaSession* session) {
  ComPtr<ICirlaLabels> labels;
  try {
    if (session == nullptr) platform::com::IssueError(E_POINTER, L"There is no CRM session.");
    Check(session->GetLabels(BStr(L"CTI").Get(), BStr(L"100").Get(), static_cast<LONG>(GetUserDefaultLCID()),
                             &labels));
    if (!labels) platform::com::IssueError(E_POINTER, L"The CRM gave no label set.");
    // The server is asked only when the local label files fail. When both fail, the empty result
    // makes ThreadInitializeSave use the default subject.
    try {
      Check(labels->LoadLocal());
    } catch (const ComError& local) {
      LogString(2,
                L"CCTIDatagateSaveThread::ThreadInitializeSave: COM Error getting local label files: %s.  Trying "
                L"load from server.",
                local.ErrorMessage());
      try {
        Check(labels->LoadFromServer());
      } catch (const ComError& server) {
        LogString(2, L"CCTIDatagateSaveThread::ThreadInitializeSave: COM Error getting label files from server: %s.",
                  server.ErrorMessage());
        return {};
      }
    }
    BStr text;
    Check(labels->get_Label(BStr(L"SoftPhone").Get(), BStr(L"CallLogTaskSubject").Get(), &text));
    return text.Text();
  } catch (const ComError& e) {
    LONG error = 0;
    // The label set's own error text is preferred to the COM message when there is one. The
    // pointer is still null when GetLabels itself failed, so it is tested first.
    if (labels && SUCCEEDED(labels->get_ErrorNumber(&error)) && error != 0) {
      BStr text;
      labels->get_ErrorText(&text);
      LogString(1,
                L"CCTIDatagateSaveThread::ThreadInitializeSave: Desk Kit Error getting call log subject label: %s.  "
                L"Will use default subject text.",
                text.Text());
    } else {
      LogString(1,
                L"CCTIDatagateSaveThread::ThreadInitializeSave: COM Error getting call log subject label: %s.  Will "
                L"use default subject text.",
                e.ErrorMessage());
    }
    return {};
  }
}

}  // namespace

// ---------------------------------------------------------------- requests

SaveRequest::SaveRequest() { ++g_live_requests; }
SaveRequest::~SaveRequest() { --g_live_requests; }
int SaveRequest::Live() { return g_live_requests.load(); }

// ---------------------------------------------------------------- the thread object

CCTIDatagateSaveThread::CCTIDatagateSaveThread(CCTIDatagate* datagate)
    : datagate_(datagate),
      worker_(L"CRLA_SaveThreadWnd", &SaveWindowProc, &SaveThreadProc, datagate, kMsgExitSaveThread,
              {L"CCTIDatagateSaveThread::CCTIDatagateSaveThread: Unable to create GUID for save hidden window.",
               L"CCTIDatagateSaveThread::CCTIDatagateSaveThread: Unable to create save hidden window.",
               L"CCTIDatagateSaveThread::CCTIDatagateSaveThread: Unable to create save thread."}) {}

CCTIDatagateSaveThread::~CCTIDatagateSaveThread() {
  // With the window gone first, a save that finishes during shutdown can no longer reach the owner
  // through SaveWindowProc.
  worker_.DestroyHiddenWindow();
  // Skipped when no thread was started, a case that ExitThread would log as an error.
  if (worker_.ThreadId() != 0) ExitThread();
  // worker_ waits for the thread.
}

void CCTIDatagateSaveThread::ExitThread() {
  if (!worker_.Stop()) {
    LogString(1, L"CCTIDatagateSaveThread::ExitThread: Could not exit thread; save thread does not exist.", L"");
  }
}

// Takes a snapshot of the session and the user on the calling thread. The worker then uses the
// values that were current when the save was requested, even if the datagate's session has changed
// by the time the request is handled.
std::unique_ptr<SaveRequest> CCTIDatagateSaveThread::NewRequest() {
  auto request = std::make_unique<SaveRequest>();
  request->reply_window = worker_.Window();
  request->owner = datagate_->GetOwner();
  request->session_id = datagate_->GetSessionId();
  request->instance_url = datagate_->GetInstanceUrl();
  request->user_id = datagate_->GetUserId();
  return request;
}

// False means that this save is lost: the callers log it and do not try again.
bool CCTIDatagateSaveThread::Post(UINT message, std::unique_ptr<SaveRequest> request) {
  return PostToThread(worker_.ThreadId(), message, std::move(request));
}

// The worker gets copies and no pointer to the call log, so the caller may change or delete it
// once this returns.
void CCTIDatagateSaveThread::UpsertCallLog(CCTICallLog* call_log) {
  if (call_log == nullptr) return;
  std::unique_ptr<SaveRequest> request = NewRequest();
  request->call_id = call_log->GetCallObjectId();
  // This id decides the kind of save: empty creates a Task, anything else updates the Task with
  // that id.
  request->record_id = call_log->GetId();
  request->label = call_log->GetLabel();
  request->comments = call_log->GetComments();
  request->disposition = call_log->GetDisposition();
  request->duration = call_log->GetDuration();
  request->call_type = call_log->GetCallType();
  request->closed_status = datagate_->GetClosedTaskStatus();
  request->who_id = call_log->GetWhoId();
  request->what_id = call_log->GetWhatId();
  // An unchanged call log is queued as well; ThreadUpsertCallLog is the place that drops it.
  request->modified = call_log->IsModified();
  if (Post(kMsgSaveCallLog, std::move(request))) return;
  LogString(1, L"CCTIDatagateSaveThread::UpsertCallLog: Could not upsert call log; save thread does not exist.", L"");
}

void CCTIDatagateSaveThread::SaveUserExtension(const std::wstring& extension) {
  std::unique_ptr<SaveRequest> request = NewRequest();
  request->extension = extension;
  if (Post(kMsgSaveUserExtension, std::move(request))) return;
  LogString(1, L"CCTIDatagateSaveThread::SaveUserExtension: Could not save extension; save thread does not exist.",
            L"");
}

void CCTIDatagateSaveThread::SaveUserParamsToCustomSetup(const CTIStringMap& params) {
  std::unique_ptr<SaveRequest> request = NewRequest();
  // A password is still plain text here. ThreadSaveUserParams encrypts it on the worker, because
  // fetching the key needs the session.
  request->params = params;
  if (Post(kMsgSaveUserParams, std::move(request))) return;
  LogString(1,
            L"CCTIDatagateSaveThread::SaveUserParamsToCustomSetup: Could not save user params; save thread does not "
            L"exist.",
            L"");
}

// ---------------------------------------------------------------- the worker

DWORD WINAPI SaveThreadProc(LPVOID parameter) {
  // The thread takes ownership of the start data, which lives until the thread function returns
  // because the loop still uses its datagate pointer.
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
  // Kept for the end of the function: CoUninitialize may only balance a call that succeeded, and
  // that includes S_FALSE.
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    // The enclosing block releases the session before CoUninitialize, since COM pointers must not
    // outlive the apartment they are used in.
    DeskKitSession session = CCTIDatagate::CreateDeskKit();
    if (session) {
      session->put_ConnectTimeout(kSaveSessionTimeout);
      session->put_ReadTimeout(kSaveSessionTimeout);
      CCTIDatagate::SetSessionInstanceAndSid(session.Get(), start->instance_url, start->session_id);
    }
    // Done before the first message is read, so the lookups are finished, successfully or not,
    // before any save starts.
    CCTIDatagateSaveThread::ThreadInitializeSave(session.Get(), start->datagate);
    MSG msg;
    // The result is 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // Requests are thread messages and so have no window; everything else is dispatched as
      // usual. A message number added to this range needs its own branch below, because the last
      // else treats whatever remains as a user parameter save.
      if (msg.hwnd != nullptr || msg.message < kMsgSaveCallLog || msg.message > kMsgExitSaveThread) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        continue;
      }
      // Messages arrive in posting order, so saves posted before the exit message are carried out
      // first.
      if (msg.message == kMsgExitSaveThread) break;
      // From here the loop owns the request and frees it at the end of each pass; the save
      // functions just borrow it.
      std::unique_ptr<SaveRequest> request = TakePayload<SaveRequest>(msg.lParam);
      if (!request) continue;
      // Repeated for each request, because the user's session may have been renewed since the
      // previous one.
      CCTIDatagate::SetSessionInstanceAndSid(session.Get(), request->instance_url, request->session_id);
      if (msg.message == kMsgSaveCallLog) {
        // A call log queued before this worker had read the closed status
        // still closes its Task (the datagate's own accessor, see
        // ThreadInitializeSave).
        if (request->closed_status.empty() && start->datagate != nullptr) {
          request->closed_status = start->datagate->CCTIDatagate::GetClosedTaskStatus();
        }
        CCTIDatagateSaveThread::ThreadUpsertCallLog(session.Get(), *request);
      } else if (msg.message == kMsgSaveUserExtension) {
        CCTIDatagateSaveThread::ThreadSaveUserExtension(session.Get(), *request);
      } else {
        CCTIDatagateSaveThread::ThreadSaveUserParams(session.Get(), *request);
      }
    }
  }
  // What is still queued is freed when the thread ends.
  if (SUCCEEDED(apartment)) CoUninitialize();
  return 0;
}

// The datagate's own accessors are called, never an override: the worker is
// stopped by the datagate's destructor, so it may still run while a class
// derived from the datagate is already gone.
void CCTIDatagateSaveThread::ThreadInitializeSave(ICirlaSession* session, CCTIDatagate* datagate) {
  // The two lookups are independent: after a failed status query the subject is still tried.
  try {
    const std::wstring status = ClosedTaskStatus(session);
    datagate->CCTIDatagate::SetClosedTaskStatus(status);
    LogString(3, L"CCTIDatagateSaveThread::ThreadInitializeSave: Using %s for task completed status.", status);
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagateSaveThread::ThreadInitializeSave: Error running task status query: %s.",
              SessionErrorText(session));
  }

  // The datagate gets a subject format in either case, from the label or from the default, whereas
  // the closed status is left alone after an error.
  const std::wstring subject = SubjectLabel(session);
  if (!subject.empty()) {
    datagate->CCTIDatagate::SetCallLogSubjectFormat(subject);
    return;
  }
  datagate->CCTIDatagate::SetCallLogSubjectFormat(kDefaultSubjectFormat);
  LogString(1, L"CCTIDatagateSaveThread::ThreadInitializeSave: Will use default subject text.", L"");
}

// Fills a Task from the request, creates or updates it and, on success, posts the record id back
// so that the owner learns which Task belongs to the call.
void CCTIDatagateSaveThread::ThreadUpsertCallLog(ICirlaSession* session, const SaveRequest& request) {
  const bool update = !request.record_id.empty();
  LogString(2, L"CCTIDatagateSaveThread::ThreadUpsertCallLog: %s call log...", update ? L"Updating" : L"Creating");
  // An unmodified call log causes no server call and no reply, so the owner keeps the id it has.
  if (!request.modified) return;
  try {
    ComPtr<ICirlaRecord> task = NewRecord(session, L"Task");
    if (update) CCTIDatagate::SetFieldValue(task.Get(), L"Id", request.record_id);
    CCTIDatagate::SetFieldValue(task.Get(), L"ActivityDate", Today());
    CCTIDatagate::SetFieldValue(task.Get(), L"Subject", request.label);
    CCTIDatagate::SetFieldValue(task.Get(), L"CallDurationInSeconds", std::to_wstring(request.duration));
    // An empty disposition is left out of the record instead of being written as empty text, so an
    // update does not send a cleared one. The comments below follow the same rule.
    if (!request.disposition.empty()) CCTIDatagate::SetFieldValue(task.Get(), L"CallDisposition", request.disposition);
    CCTIDatagate::SetFieldValue(task.Get(), L"CallObject", request.call_id);
    CCTIDatagate::SetFieldValue(task.Get(), L"CallType", CallTypeText(request.call_type));
    CCTIDatagate::SetFieldValue(task.Get(), L"OwnerId", request.user_id);
    CCTIDatagate::SetFieldValue(task.Get(), L"Status", request.closed_status);
    if (!request.comments.empty()) CCTIDatagate::SetFieldValue(task.Get(), L"Description", request.comments);
    CCTIDatagate::SetFieldValue(task.Get(), L"WhoId", request.who_id);
    // A lead takes no related What. With a who_id starting with 00Q just WhoId is set; with one
    // starting with 003, or an empty one, WhatId is set too.
    if (!IsLeadId(request.who_id)) {
      CCTIDatagate::SetFieldValue(task.Get(), L"WhatId", request.what_id);
    } else if (!request.what_id.empty()) {
      LogString(2,
                L"CCTIDatagateSaveThread::ThreadUpsertCallLog: The Who was a lead, so the selected What must be "
                L"ignored.",
                L"");
    }

    // Check covers a call that fails. The CRM can also refuse the record although the call
    // succeeds, and the error number read next reveals that.
    Check(update ? task->Update() : task->Create());
    std::wstring error_text;
    if (RecordError(task.Get(), &error_text) != 0) {
      LogString2(1, L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Error %s call log: %s.",
                 update ? L"updating" : L"creating", error_text);
      return;
    }
    LogString(2, L"CCTIDatagateSaveThread::ThreadUpsertCallLog: Call log %s successfully.",
              update ? L"updated" : L"created");
    // A new object is needed, because the request still belongs to the message loop. It carries
    // just the owner, the window and the two ids.
    auto reply = std::make_unique<SaveRequest>();
    reply->reply_window = request.reply_window;
    reply->owner = request.owner;
    reply->call_id = request.call_id;
    // Read from the record and not from the request, whose id is empty after a create.
    reply->record_id = CCTIDatagate::GetFieldValue(session, task.Get(), L"Id");
    // Posted instead of calling the owner directly, so that OnCallLogSaved runs on the thread of
    // the hidden window and not on this worker.
    PostToWindow(request.reply_window, kMsgCallLogSaved, std::move(reply));
  } catch (const ComError&) {
    LogString2(1, L"CCTIDatagateSaveThread::ThreadUpsertCallLog: COM Error %s call log: %s.",
               update ? L"updating" : L"creating", SessionErrorText(session));
  }
}

// The outcome goes to the log alone; unlike a call log save, this one posts no reply.
void CCTIDatagateSaveThread::ThreadSaveUserExtension(ICirlaSession* session, const SaveRequest& request) {
  try {
    ComPtr<ICirlaRecord> user = NewRecord(session, L"User");
    // The id selects the user to update, and the extension is the one value sent with it.
    CCTIDatagate::SetFieldValue(user.Get(), L"Id", request.user_id);
    CCTIDatagate::SetFieldValue(user.Get(), L"Extension", request.extension);
    Check(user->Update());
    // A refused update is a failure too, not a saved extension.
    std::wstring error_text;
    if (RecordError(user.Get(), &error_text) != 0) {
      LogString(1, L"CCTIDatagateSaveThread::ThreadSaveUserExtension: Error updating user extension: %s.",
                error_text);
      return;
    }
    LogString(2, L"CCTIDatagateSaveThread::ThreadSaveUserExtension: Updated user's extension to %s.",
              request.extension);
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagateSaveThread::ThreadSaveUserExtension: COM error updating user extension: %s.",
              SessionErrorText(session));
  }
}

// Writes one CustomSetup row for each parameter in a single call, under the client name found for
// the first parameter. The request is not const, because the password in its map is encrypted or
// removed first.
void CCTIDatagateSaveThread::ThreadSaveUserParams(ICirlaSession* session, SaveRequest& request) {
  CTIStringMap& params = request.params;
  auto password = params.find(kPasswordParam);
  // An empty password needs no key and is written like the other parameters.
  if (password != params.end() && !password->second.empty()) {
    LogString(2, L"CCTIDatagateSaveThread::ThreadSaveUserParams: Getting encryption code.", L"");
    std::wstring key;
    try {
      key = FetchPasswordKey(session, request.instance_url, request.session_id);
    } catch (const ComError&) {
      key.clear();  // as no code: the password is not stored
    }
    if (!key.empty()) {
      LogString(2, L"CCTIDatagateSaveThread::ThreadSaveUserParams: Encrypting password.", L"");
      // The encrypted text replaces the plain one in the map, from which the rows below are
      // filled.
      password->second = CCTIDatagate::EncryptString(password->second, key);
    } else {
      LogString(1,
                L"CCTIDatagateSaveThread::ThreadSaveUserParams: Unable to get encryption code from OfflineCode "
                L"servlet.  Will not save unencrypted password.",
                L"");
      // Just the password is dropped and the remaining parameters are still saved. The iterator is
      // invalid after this.
      params.erase(password);
    }
  }
  // The map can also have become empty just now, when the password was its only entry. The query
  // below reads the first entry, so there must be one.
  if (params.empty()) return;

  // The definition of the first parameter names the client that may write
  // these rows; the session writes as that client for this save.
  const std::wstring client = CCTIDatagate::GetValueFromQuery(
      session,
      L"Select c.ClientName From CustomSetupDefinition c Where KeyPath=" +
          QuoteQueryLiteral(std::wstring(kUserParamPrefix) + params.begin()->first),
      L"ClientName");
  std::vector<ComPtr<ICirlaRecord>> records;
  try {
    // When no client name was found, the session goes on under the name it already has.
    if (!client.empty()) SetClientName(session, client);
    for (const auto& [key, value] : params) {
      ComPtr<ICirlaRecord> record = NewRecord(session, L"CustomSetup");
      // The same prefix as in the query above, so that the row's key path matches that of its
      // definition. The parent id ties the row to this user.
      CCTIDatagate::SetFieldValue(record.Get(), L"KeyPath", kUserParamPrefix + key);
      CCTIDatagate::SetFieldValue(record.Get(), L"ParentId", request.user_id);
      CCTIDatagate::SetFieldValue(record.Get(), L"Value", value);
      records.push_back(std::move(record));
    }
    LogString(2,
              L"CCTIDatagateSaveThread::ThreadSaveUserParams: Created CrObjects; saving login data to Custom Setup "
              L"tables.",
              L"");
  } catch (const ComError&) {
    LogString(1, L"CCTIDatagateSaveThread::ThreadSaveUserParams: COM error setting up custom setup objects: %s.",
              SessionErrorText(session));
    // The name may already have been changed when a record failed, so it is put back before
    // leaving.
    RestoreClientName(session);
    return;
  }

  try {
    // CreateRecords takes an array of raw pointers. The records vector holds the references and
    // must stay alive and unchanged during the call, and also afterwards for the error texts.
    std::vector<ICirlaRecord*> rows;
    for (const ComPtr<ICirlaRecord>& record : records) rows.push_back(record.Get());
    Check(session->CreateRecords(static_cast<LONG>(rows.size()), rows.data()));
    // An error while restoring the name also ends up in the handler below, which tries once more.
    SetClientName(session, kCrmClientName);
    LogString(2, L"CCTIDatagateSaveThread::ThreadSaveUserParams: Save complete.", L"");
  } catch (const ComError&) {
    LogString(2, L"CCTIDatagateSaveThread::ThreadSaveUserParams: COM error creating custom setup rows: %s.",
              SessionErrorText(session));
    // Each record is asked for its own error, which can tell more than the session's text; those
    // with error number 0 are passed over.
    for (const ComPtr<ICirlaRecord>& record : records) {
      std::wstring error_text;
      if (RecordError(record.Get(), &error_text) != 0) {
        LogString(2, L"CCTIDatagateSaveThread::ThreadSaveUserParams: Object error: %s.", error_text);
      }
    }
    RestoreClientName(session);
  }
}

// ---------------------------------------------------------------- the hidden window

LRESULT CALLBACK SaveWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgCallLogSaved) {
    // Taking the payload makes this function its owner, so the reply is freed even when there is
    // no owner object to tell.
    std::unique_ptr<SaveRequest> reply = TakePayload<SaveRequest>(lparam);
    if (reply && reply->owner != nullptr) reply->owner->OnCallLogSaved(reply->call_id, reply->record_id);
  }
  // The reply message goes on to the default procedure as well, which returns 0 for messages it
  // does not know.
  return DefWindowProcW(hwnd, message, wparam, lparam);
}
