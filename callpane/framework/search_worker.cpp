/*
 * Looks up the CRM records that match a call on a worker thread and shows them on the adapter's
 * thread. Search copies what the lookup needs into a request and posts it to SearchThreadProc,
 * whose message loop hands it to ThreadSearch. Replies travel as separate records to the hidden
 * window, where SearchWindowProc updates the line, the party and the call log. Each record has one
 * holder at a time, and posting it passes it on, so the two threads share no request. The worker
 * carries the reply's owner pointer along but does not follow it.
 */
#include "callpane/framework/search_worker.h"

#include <atomic>

#include "callpane/framework/call_log.h"
#include "callpane/framework/datagate.h"
#include "callpane/framework/datagate_internal.h"
#include "callpane/framework/line.h"
#include "callpane/framework/logger.h"
#include "callpane/framework/party.h"
#include "callpane/framework/text_helpers.h"
#include "callpane/framework/user_interface.h"
#include "com/creation.h"

using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::ComPtr;
using namespace cti::datagate;

namespace {

// Atomic because records are made on one thread and freed on another: a request starts on the
// adapter's thread and ends on the worker, a reply goes the other way.
std::atomic<int> g_live_requests{0};

// Copies just the routing fields. The caller adds the payload, and the request stays intact
// because one search can send several replies.
std::unique_ptr<SearchRequest> NewReply(const SearchRequest& request) {
  auto reply = std::make_unique<SearchRequest>();
  reply->owner = request.owner;
  reply->call_id = request.call_id;
  reply->reply_window = request.reply_window;
  return reply;
}

// The log query of a who or what value ("object type:record id"): the record
// goes into the results when the layout shows its object, and is reported on
// its own for the call log.
void RunLogQuery(ICirlaSession* session, const SearchRequest& request, const std::wstring& value,
                 CTIRelatedObjectSetList& results) {
  if (value.empty()) return;
  const size_t colon = value.find(L':');
  // "Contact:003" splits at 7 into "Contact" and "003". "Contact:" is logged and dropped here,
  // since 7 + 1 equals its length; ":003" gets past this test and is dropped below for its empty
  // object type.
  if (colon == std::wstring::npos || colon + 1 == value.size()) {
    LogString(1, L"CCTIDatagateSearchThread::ThreadSearch: Error: no object type found in call log value %s.", value);
    return;
  }
  const std::wstring entity = value.substr(0, colon);
  const std::wstring id = value.substr(colon + 1);
  if (entity.empty() || id.empty()) return;
  if (!CCTIDatagate::QueryObjectInfo(session, entity)) {
    LogString(2,
              L"CCTIDatagate::GenerateLogQuery: The object %s is not valid for this user; could not create query "
              L"with that object.",
              entity);
    return;
  }
  // Layout keys are upper case: "Contact" and "CONTACT" name the same object,
  // as in the synchronous log query.
  const bool in_layout = request.layout.find(ToUpper(entity)) != request.layout.end();
  const std::wstring select = in_layout ? CCTIDatagate::BuildFieldList(request.layout, entity)
                                        : Join(CCTIDatagate::GetNameFields(entity).value_or(CTIStringList{}), L",");
  const std::wstring query = BuildLogQuery(select, entity, id);
  LogString(2, L"CCTIDatagate::RunLogQuery: Generated query: %s.", query);
  try {
    const ComPtr<ICirlaQueryResult> result = RunQuery(session, query);
    // A record whose object is not in the layout adds nothing to the results. It is still reported
    // for the call log below, but the IVR and number searches go on as if nothing had been found.
    if (in_layout) CCTIDatagate::PopulateQueryResults(session, result.Get(), request.layout, results, false);
    for (const ComPtr<ICirlaRecord>& record : RecordsOf(result.Get())) {
      std::unique_ptr<SearchRequest> reply = NewReply(request);
      BStr label;
      Check(record->get_ObjectLabel(&label));
      reply->object_id = id;
      reply->object_name = CCTIDatagate::GetRecordDisplayName(session, record.Get());
      reply->object_label = label.Text();
      reply->entity_name = ObjectNameOf(record.Get());
      PostToWindow(request.reply_window, kMsgLogObjectFound, std::move(reply));
    }
  } catch (const ComError&) {
    // A failure ends this lookup alone. Replies already posted stay posted, and the search goes on
    // with its next step.
    LogString(1, L"CCTIDatagate::RunLogQuery: Error running query: %s.", SessionErrorText(session));
  }
}

// On the adapter's thread: the results go to the call's party and call log,
// or the line says that nothing was found. A call that has ended in the
// meantime has no line any more, and its results are dropped.
void ShowSearchResults(SearchRequest& reply) {
  CCTIUserInterface* owner = reply.owner;
  CCTILine* line = owner->GetLineByCallId(reply.call_id);
  if (line == nullptr) return;
  if (reply.results.empty()) {
    line->ShowMessage(false, L"NO_RESULTS_FOUND", L"");
  } else {
    // The call log reads the sets; the party then takes them.
    if (CCTICallLog* call_log = owner->FindCallLog(reply.call_id)) call_log->AddRelatedObjects(reply.results);
    // The party is found by the number the search was started with. If none matches, the sets are
    // freed with the reply.
    if (CCTIParty* party = line->FindPartyByAni(reply.ani)) party->AddRelatedObjectSets(std::move(reply.results));
  }
  owner->UIRefresh();
}

// Goes by the call log and not by the line, so a record can still be added after the call's line
// is gone.
void AddFoundLogObject(SearchRequest& reply) {
  CCTIUserInterface* owner = reply.owner;
  if (CCTICallLog* call_log = owner->FindCallLog(reply.call_id)) {
    std::wstring id = reply.object_id;
    call_log->AddLogObject(id, reply.object_label, reply.object_name, reply.entity_name, true, true);
  }
  owner->UIRefresh();
}

}  // namespace

// ---------------------------------------------------------------- requests

SearchRequest::SearchRequest() { ++g_live_requests; }
SearchRequest::~SearchRequest() { --g_live_requests; }
int SearchRequest::Live() { return g_live_requests.load(); }

// ---------------------------------------------------------------- the thread object

CCTIDatagateSearchThread::CCTIDatagateSearchThread(CCTIDatagate* datagate)
    : datagate_(datagate),
      worker_(L"CRLA_SearchThreadWnd", &SearchWindowProc, &SearchThreadProc, datagate, kMsgExitSearchThread,
              {L"CCTIDatagateSearchThread::CCTIDatagateSearchThread: Unable to create GUID for search hidden window.",
               L"CCTIDatagateSearchThread::CCTIDatagateSearchThread: Unable to create search hidden window.",
               L"CCTIDatagateSearchThread::CCTIDatagateSearchThread: Unable to create search thread."}) {}

// The window goes first, so that replies finished from here on are freed by the worker and not
// delivered. The thread id is tested so that a worker that never started does not log an exit
// error.
CCTIDatagateSearchThread::~CCTIDatagateSearchThread() {
  worker_.DestroyHiddenWindow();
  if (worker_.ThreadId() != 0) CCTIDatagateSearchThread::ExitThread();
  // worker_ waits for the thread.
}

void CCTIDatagateSearchThread::ExitThread() {
  if (!worker_.Stop()) {
    LogString(1, L"CCTIDatagateSearchThread::ExitThread: Could not exit thread; search thread does not exist.", L"");
  }
}

// Runs on the caller's thread and reads the datagate here, so that the worker gets the session
// texts and the layout as they were when the search was queued.
void CCTIDatagateSearchThread::Search(int call_type, const std::wstring& call_id, const std::wstring& ani,
                                      const std::wstring& who_value, const std::wstring& what_value,
                                      const CTIStringList& ivr_queries, const std::wstring& ani_query) {
  auto request = std::make_unique<SearchRequest>();
  request->session_id = datagate_->GetSessionId();
  request->instance_url = datagate_->GetInstanceUrl();
  request->layout = datagate_->GetLayout(call_type);
  request->reply_window = worker_.Window();
  request->call_id = call_id;
  request->ani = ani;
  request->who_value = who_value;
  request->what_value = what_value;
  request->ivr_queries = ivr_queries;
  request->ani_query = ani_query;
  request->owner = datagate_->GetOwner();
  // Without a worker the post fails and the request is freed: no results.
  PostToThread(worker_.ThreadId(), kMsgSearch, std::move(request));
}

// ---------------------------------------------------------------- the worker

DWORD WINAPI SearchThreadProc(LPVOID parameter) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
  // The result is kept because CoUninitialize must be called only after a successful start, which
  // includes S_FALSE.
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    // The inner block releases the session before CoUninitialize; COM objects must not outlive the
    // apartment.
    DeskKitSession session = CCTIDatagate::CreateDeskKit();
    CCTIDatagate::SetSessionInstanceAndSid(session.Get(), start->instance_url, start->session_id);
    MSG msg;
    // Ends on WM_QUIT (0) and also on an error (-1), which a plain test for non-zero would take
    // for a message.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.hwnd != nullptr || (msg.message != kMsgSearch && msg.message != kMsgExitSearchThread)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        continue;
      }
      if (msg.message == kMsgExitSearchThread) break;
      std::unique_ptr<SearchRequest> request = TakePayload<SearchRequest>(msg.lParam);
      if (!request) continue;
      // Set again for each request, since the session id may have changed since the worker
      // started.
      CCTIDatagate::SetSessionInstanceAndSid(session.Get(), request->instance_url, request->session_id);
      CCTIDatagateSearchThread::ThreadSearch(session.Get(), *request);
    }
  }
  // What is still queued is freed when the thread ends.
  if (SUCCEEDED(apartment)) CoUninitialize();
  return 0;
}

void CCTIDatagateSearchThread::ThreadSearch(ICirlaSession* session, SearchRequest& request) {
  LogString(2, L"CCTIDatagateSearchThread::ThreadSearch: Asynchronous search started.", L"");
  CTIRelatedObjectSetList results;
  RunLogQuery(session, request, request.who_value, results);
  RunLogQuery(session, request, request.what_value, results);
  // Tested once, before the loop: if the first of two IVR queries finds a record, the second still
  // runs and adds to it, and only the number search is skipped.
  if (results.empty()) {
    for (const std::wstring& query : request.ivr_queries) {
      // The try block is inside the loop so that one failing query does not stop those after it.
      try {
        CCTIDatagate::PopulateQueryResults(session, RunQuery(session, query).Get(), request.layout, results, false);
      } catch (const ComError&) {
        LogString(1, L"CCTIDatagateSearchThread::ThreadSearch: Error running IVR query: %s.",
                  SessionErrorText(session));
      }
    }
  }
  if (results.empty() && !request.ani_query.empty()) {
    try {
      // Person accounts are left out of number searches, whatever the
      // datagate's setting.
      CCTIDatagate::PopulateQueryResults(session, RunSearch(session, request.ani_query).Get(), request.layout, results,
                                         true);
    } catch (const ComError&) {
      LogString(1, L"CCTIDatagateSearchThread::ThreadSearch: Error running ANI query: %s.", SessionErrorText(session));
    }
  }
  // Sent even when nothing was found, because the empty reply is what makes the line show its
  // message.
  std::unique_ptr<SearchRequest> reply = NewReply(request);
  reply->ani = request.ani;
  reply->results = std::move(results);
  // Without the window (destroyed meanwhile) the reply and its results are
  // freed here.
  PostToWindow(request.reply_window, kMsgSearchResults, std::move(reply));
  LogString(2, L"CCTIDatagateSearchThread::ThreadSearch: Asynchronous search complete.", L"");
}

// ---------------------------------------------------------------- the hidden window

LRESULT CALLBACK SearchWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgSearchResults || message == kMsgLogObjectFound) {
    // Takes ownership first, so the reply is freed on every path, also when it has no owner to
    // update.
    std::unique_ptr<SearchRequest> reply = TakePayload<SearchRequest>(lparam);
    if (reply && reply->owner != nullptr) {
      if (message == kMsgSearchResults) {
        ShowSearchResults(*reply);
      } else {
        AddFoundLogObject(*reply);
      }
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}
