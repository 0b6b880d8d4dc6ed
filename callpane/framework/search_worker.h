// CCTIDatagateSearchThread: the search worker of the CRM data access. When a
// call arrives, the records that match it (those its call-log references
// name, those its IVR data selects, those whose phone fields hold the
// caller's number) are looked up on a thread and a DeskKit session of its
// own, so that the adapter's thread never waits for the CRM. The results come
// back to the adapter's thread through a hidden window and are put on the
// call's line, its party and its call log there; the worker itself never
// touches the softphone.
#pragma once

#include <memory>
#include <string>

#include "callpane/framework/cti_types.h"
#include "callpane/framework/datagate_queries.h"
#include "callpane/framework/datagate_worker.h"
#include "callpane/framework/related_objects.h"

class CCTIDatagate;
class CCTIUserInterface;
struct ICirlaSession;

// Thread messages to the worker (lParam: a SearchRequest, none for the exit).
inline constexpr UINT kMsgSearch = 5024;
inline constexpr UINT kMsgExitSearchThread = 5025;
// Window messages to the hidden window (lParam: the SearchRequest reply).
inline constexpr UINT kMsgSearchResults = 5524;
inline constexpr UINT kMsgLogObjectFound = 5525;

// One search, with copies of everything it needs; the same record carries the
// replies.
struct SearchRequest {
  SearchRequest();
  SearchRequest(const SearchRequest&) = delete;
  SearchRequest& operator=(const SearchRequest&) = delete;
  ~SearchRequest();
  // Records alive now, requests and replies (for tests: none may leak).
  static int Live();

  std::wstring session_id;
  std::wstring instance_url;
  CTIFieldLayout layout;
  HWND reply_window = nullptr;
  std::wstring call_id;
  std::wstring ani;
  // The call's "LOG_WHO" and "LOG_WHAT": object type, ":" and record id.
  std::wstring who_value;
  std::wstring what_value;
  CTIStringList ivr_queries;
  std::wstring ani_query;
  CCTIUserInterface* owner = nullptr;
  // The reply of a record found for a who or what value: the id from the
  // value, the record's display name, its object label and its object name
  // in upper case.
  std::wstring object_id;
  std::wstring object_name;
  std::wstring object_label;
  std::wstring entity_name;
  CTIRelatedObjectSetList results;
};

class CCTIDatagateSearchThread {
 public:
  // Makes the hidden window on the calling (adapter's) thread and starts the
  // worker.
  explicit CCTIDatagateSearchThread(CCTIDatagate* datagate);
  // Destroys the window, ends the worker and waits for it, so that no search
  // uses the datagate's caches or session afterwards; searches still queued
  // run first, and their results are freed.
  virtual ~CCTIDatagateSearchThread();
  CCTIDatagateSearchThread(const CCTIDatagateSearchThread&) = delete;
  CCTIDatagateSearchThread& operator=(const CCTIDatagateSearchThread&) = delete;

  virtual void ExitThread();
  // Queues one search with the datagate's layout of the call type and its
  // session; without a worker nothing is searched.
  virtual void Search(int call_type, const std::wstring& call_id, const std::wstring& ani,
                      const std::wstring& who_value, const std::wstring& what_value, const CTIStringList& ivr_queries,
                      const std::wstring& ani_query);

  // On the worker, with its session: the log queries of the who and the what
  // value, then the IVR queries and then the number search, each of these two
  // only while nothing has been found.
  static void ThreadSearch(ICirlaSession* session, SearchRequest& request);

 private:
  CCTIDatagate* datagate_;
  cti::datagate::CDatagateWorker worker_;
};

DWORD WINAPI SearchThreadProc(LPVOID start);
LRESULT CALLBACK SearchWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
