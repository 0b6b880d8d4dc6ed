// CCTIDatagateSaveThread: the save worker of the CRM data access. Everything
// the softphone writes into the CRM goes through it, on a thread and a DeskKit
// session of its own, so that the adapter's thread never waits for the CRM:
// call logs (Task records), the agent's extension (on the User record) and the
// agent's login parameters (CustomSetup records, the password scrambled). At
// its start it reads the status that closes a Task and the template of a call
// log's subject. Saved call logs are reported back to the adapter's thread
// through a hidden window.
#pragma once

#include <memory>
#include <string>

#include "callpane/framework/cti_types.h"
#include "callpane/framework/datagate_worker.h"

class CCTICallLog;
class CCTIDatagate;
class CCTIUserInterface;
struct ICirlaSession;

// Thread messages to the worker (lParam: a SaveRequest, none for the exit).
inline constexpr UINT kMsgSaveCallLog = 3024;
inline constexpr UINT kMsgSaveUserExtension = 3025;
inline constexpr UINT kMsgSaveUserParams = 3026;
inline constexpr UINT kMsgExitSaveThread = 3027;
// Window message to the hidden window (lParam: the SaveRequest reply).
inline constexpr UINT kMsgCallLogSaved = 6024;

// One request to the worker, with copies of everything it needs; the same
// record carries the reply of a saved call log (owner, call id, record id).
struct SaveRequest {
  SaveRequest();
  SaveRequest(const SaveRequest&) = delete;
  SaveRequest& operator=(const SaveRequest&) = delete;
  ~SaveRequest();
  // Records alive now, requests and replies (for tests: none may leak).
  static int Live();

  HWND reply_window = nullptr;
  CCTIUserInterface* owner = nullptr;
  std::wstring session_id;
  std::wstring instance_url;
  std::wstring user_id;
  std::wstring extension;
  CTIStringMap params;
  // The call log: its call id, its Task id (empty before its first save),
  // subject, comments, disposition, duration in seconds and call type
  // (0 outbound, 1 internal, 2 inbound).
  std::wstring call_id;
  std::wstring record_id;
  std::wstring label;
  std::wstring comments;
  std::wstring disposition;
  int duration = 0;
  int call_type = 0;
  std::wstring closed_status;
  std::wstring who_id;
  std::wstring what_id;
  bool modified = false;
};

class CCTIDatagateSaveThread {
 public:
  // Makes the hidden window on the calling (adapter's) thread and starts the
  // worker.
  explicit CCTIDatagateSaveThread(CCTIDatagate* datagate);
  // Destroys the window, ends the worker and waits for it: the requests
  // queued before are still written, nothing runs afterwards.
  ~CCTIDatagateSaveThread();
  CCTIDatagateSaveThread(const CCTIDatagateSaveThread&) = delete;
  CCTIDatagateSaveThread& operator=(const CCTIDatagateSaveThread&) = delete;

  void ExitThread();
  // Each queues a request built from the datagate's session, user and owner;
  // without a worker the failure is logged and nothing is queued.
  void UpsertCallLog(CCTICallLog* call_log);
  void SaveUserExtension(const std::wstring& extension);
  void SaveUserParamsToCustomSetup(const CTIStringMap& params);

  // On the worker, with its session.
  static void ThreadInitializeSave(ICirlaSession* session, CCTIDatagate* datagate);
  static void ThreadUpsertCallLog(ICirlaSession* session, const SaveRequest& request);
  static void ThreadSaveUserExtension(ICirlaSession* session, const SaveRequest& request);
  static void ThreadSaveUserParams(ICirlaSession* session, SaveRequest& request);

 private:
  // A request with the reply window, the owner, the session texts and the
  // user id.
  std::unique_ptr<SaveRequest> NewRequest();
  // Queues the request; false (and the request freed) without a worker.
  bool Post(UINT message, std::unique_ptr<SaveRequest> request);

  CCTIDatagate* datagate_;
  cti::datagate::CDatagateWorker worker_;
};

DWORD WINAPI SaveThreadProc(LPVOID start);
LRESULT CALLBACK SaveWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
