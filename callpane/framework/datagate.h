// CCTIDatagate: the softphone framework's access to the CRM through the CRM's
// desktop library. It keeps the main session for the CRM session that the
// host reports, learns who the user is, reads the user's softphone layout
// (which fields of which objects the softphone shows, per call type) and the
// agent's saved login parameters, and searches the CRM for the records of a
// call. The static operations are shared with the save and search workers,
// which run them on sessions of their own.
//
// Outside input (a caller's number, attached data, record ids) reaches a query
// only as an escaped or validated literal (datagate_queries.h); object and
// field names only from the CRM's layout and object descriptions. The session
// id and the password, in any form, are written to no log line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "callpane/framework/cti_types.h"
#include "callpane/framework/datagate_queries.h"
#include "callpane/framework/lockable.h"
#include "callpane/framework/related_objects.h"
#include "com/support.h"
#include "deskkit/deskkit.h"

class CCTICallLog;
class CCTIDatagateSaveThread;
class CCTIDatagateSearchThread;
class CCTIUserInterface;

// Layout keys of the CRM's call types.
inline constexpr int kLayoutInternal = 0;
inline constexpr int kLayoutInbound = 10;
inline constexpr int kLayoutOutbound = 20;

// The client name that the adapter's CRM calls carry.
inline constexpr wchar_t kCrmClientName[] = L"Kestrova/";
// Prefix of the agent's parameters among the user's CustomSetup key paths.
inline constexpr wchar_t kUserParamPrefix[] = L"CTI/";

using DeskKitSession = platform::com::ComPtr<ICirlaSession>;

class CCTIDatagate {
 public:
  explicit CCTIDatagate(CCTIUserInterface* owner);

  virtual void SetInstanceUrl(const std::wstring& url);
  virtual void SetSessionId(const std::wstring& session_id);
  virtual void SetUserId(const std::wstring& user_id);
  // Runs Reset, stops the save and then the search worker (waiting for each)
  // and releases the main session.
  virtual ~CCTIDatagate();
  // A new pair from the host's "UPDATE_SID": points the main session at it
  // (creating the session the first time) and reads the user information
  // again when the session belongs to another user. An empty session id logs
  // the user out. The first session also starts the save and search workers.
  virtual void UpdateSid(const std::wstring& instance_url, const std::wstring& session_id);
  // For a new user: layouts, login parameters, auto-login, softphone layout
  // and whether the user may create call logs.
  virtual void UpdateCachedInformation();
  virtual void ClearLayout(CTIFieldLayout& layout);
  virtual bool CanCreateCallLogs();
  // The CRM records of a call, on the main session: those its attached data
  // names for its call log, then those its IVR data selects, then those whose
  // phone fields hold the number. Appends to results.
  virtual void Search(int call_type, const std::wstring& number, const CTIStringMap& attached_data,
                      CCTICallLog* call_log, CTIRelatedObjectSetList& results, bool search_by_number);
  // The same, run by the search worker, whose results reach the call's line,
  // party and call log later through its hidden window; without a worker
  // nothing is searched.
  virtual void SearchAsync(const std::wstring& call_id, int call_type, const std::wstring& number,
                           const CTIStringMap& attached_data, bool search_by_number);
  virtual std::wstring GenerateAniQuery(int call_type, const std::wstring& number);
  // One query per object of the attached data's "object.field" keys.
  virtual void GenerateRQLQueries(int call_type, const CTIStringMap& attached_data, CTIStringList& queries);
  virtual void RunLogQuery(int call_type, const std::wstring& object, const std::wstring& id, CCTICallLog* call_log,
                           CTIRelatedObjectSetList& results);
  // 0 internal, 20 outbound, any other value inbound.
  virtual CTIFieldLayout& GetLayout(int call_type);
  virtual void Reset();
  virtual void AddFieldToMap(CTIFieldLayout& layout, const std::wstring& object, const std::wstring& field);
  virtual void LoadUserParamsFromCustomSetup();
  // Handed to the save worker; without one nothing is saved.
  virtual void SaveUserParamsToCustomSetup(const CTIStringMap& params);
  virtual std::wstring GetUserId();
  virtual std::wstring GetSessionId();
  virtual std::wstring GetInstanceUrl();
  virtual CCTIUserInterface* GetOwner();
  virtual std::wstring GetCallLogSubjectFormat();
  virtual void SetCallLogSubjectFormat(const std::wstring& format);
  virtual std::wstring GetClosedTaskStatus();
  virtual void SetClosedTaskStatus(const std::wstring& status);
  // Handed to the save worker; without one the log is not saved.
  virtual void UpsertCallLog(CCTICallLog* call_log);
  virtual void DescribeSoftphoneLayout();

  CTIStringList& GetInfoFields(int call_type);
  DeskKitSession CreateSession(const std::wstring& instance_url, const std::wstring& session_id);
  // Handed to the save worker; without one nothing is saved.
  void SaveUserExtension(const std::wstring& extension);

  // Shared with the workers, each on a session of its own.
  static DeskKitSession CreateDeskKit();
  static void SetSessionInstanceAndSid(ICirlaSession* session, const std::wstring& instance_url,
                                       const std::wstring& session_id);
  static std::wstring GetFieldValue(ICirlaSession* session, ICirlaRecord* record, const std::wstring& field);
  static void SetFieldValue(ICirlaRecord* record, const std::wstring& field, const std::wstring& value);
  static void SetFieldVariant(ICirlaRecord* record, const VARIANT& field, const std::wstring& value);
  static std::wstring GetValueFromQuery(ICirlaSession* session, const std::wstring& query, const std::wstring& field);
  // The object's field API names from its description (cached), or none when
  // the user may not use the object.
  static std::optional<CTIStringList> QueryObjectInfo(ICirlaSession* session, const std::wstring& object);
  static std::wstring BuildFieldList(const CTIFieldLayout& layout, const std::wstring& object);
  static std::optional<CTIStringList> GetNameFields(const std::wstring& object);
  // The type code of a field written without quotes, or 0.
  static LONG GetNonQuotedType(const std::wstring& object, const std::wstring& field);
  static bool HasPersonAccounts();
  // Adds the result's records to the results; returns the number walked.
  static int PopulateQueryResults(ICirlaSession* session, ICirlaQueryResult* result, const CTIFieldLayout& layout,
                                  CTIRelatedObjectSetList& results, bool hide_person_accounts);
  static std::wstring GetRecordDisplayName(ICirlaSession* session, ICirlaRecord* record);
  static CCTIRelatedObjectSet* GetRelatedObjectSet(CTIRelatedObjectSetList& results, ICirlaRecord* record);
  // The stored password's scrambling: hexadecimal text of the UTF-16LE bytes,
  // each added to the key's byte modulo 255.
  static std::wstring EncryptString(const std::wstring& text, const std::wstring& key);
  static std::wstring DecryptString(const std::wstring& hex, const std::wstring& key);
  static std::wstring Reverse(const std::wstring& text);

 private:
  // The password key: the password code servlet's reply, reversed; empty
  // when the servlet gave none.
  std::wstring FetchPasswordKey();

  // Made with the first session, deleted by the destructor.
  std::unique_ptr<CCTIDatagateSaveThread> save_thread_;
  std::unique_ptr<CCTIDatagateSearchThread> search_thread_;
  CTIFieldLayout internal_layout_;
  CTIFieldLayout inbound_layout_;
  CTIFieldLayout outbound_layout_;
  CTIStringList inbound_info_fields_;
  CTIStringList outbound_info_fields_;
  CTIStringList internal_info_fields_;
  std::wstring instance_url_;
  std::wstring closed_task_status_;
  std::wstring call_log_subject_format_;
  std::wstring session_id_;
  std::wstring user_id_;
  DeskKitSession session_;
  bool can_create_call_logs_ = false;
  CCTIUserInterface* owner_;
  // Guards the subject template and the closed status, which the save worker
  // sets on its thread.
  CCriticalSection texts_lock_;
};
