// The embedded CRM behind the desktop library: users and sessions, object
// descriptions, records, the query language, the web routes, label texts;
// kept in SQLite, in memory for tests or in a file for running the program.
//
// The file is named by the environment variable CTI_DESKKIT_DB, else it is
// $XDG_DATA_HOME/cti-connector/deskkit.db (~/.local/share when unset); a new
// file is filled with the demo data (users, sessions, records, a call-centre
// definition, a softphone layout, the stylesheet). Delete it to start afresh.
//
// For tests: a seeding API, a journal of every call that reaches the CRM
// through a session object, and switches that make an operation fail.
// Session objects use the CRM installed with InstallCrm, else the file.
//
// Thread-safe: sessions on several threads share one CRM.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskkit/crm_types.h"
#include "win32/threads.h"

struct sqlite3;

namespace platform::deskkit {

// Operations that a switch can make fail.
enum class Operation {
  kCreateSession,  // creating the session object
  kUserId,         // user id and user name
  kQuery,
  kSearch,
  kNewRecord,
  kCreate,         // also each record of CreateRecords
  kUpdate,
  kHttpRequest,
  kFieldValue,     // reading a field's value
  kFieldAt,        // reading a record's field by position
  kLabelsLocal,
  kLabelsServer,
};

struct Fault {
  Operation operation = Operation::kQuery;
  // Only calls whose text (statement, object name, address, field name)
  // contains this; empty for every call.
  std::wstring match;
  int skip = 0;    // matching calls that still succeed first
  int times = -1;  // calls that then fail; -1 for ever
  // Queries, searches, creates and updates: the answer reports the error
  // instead of the call failing.
  bool in_answer = false;
  LONG number = kDeskKitInjectedFault;
  std::wstring text = L"INJECTED_FAULT: failure switched on by a test";
};

struct JournalEntry {
  std::wstring operation;  // e.g. L"Query", L"HttpRequest", L"SetSoapHeader"
  std::wstring detail;     // statement, "METHOD address", "header/field=value", ...
  std::wstring body;       // HTTP request body
  // The thread that made the call, so that a test can tell the calls of
  // sessions on several threads apart.
  DWORD thread_id = GetCurrentThreadId();
};

// The answer to a create or an update: the id, or an error (number not 0).
struct WriteResult {
  LONG error = kDeskKitOk;
  std::wstring error_text;
  std::wstring id;
};

struct NewRecordInfo {
  ObjectDescription object;
  bool can_create = false;
};

struct HttpCall {
  std::wstring url;
  std::wstring method;
  std::wstring body;
  std::map<std::wstring, std::wstring> parameters;  // besides those of the address's query
  bool soap = false;
};

// Label texts by section and name.
using LabelSet = std::map<std::pair<std::wstring, std::wstring>, std::wstring>;

class EmbeddedCrm {
 public:
  // The standard objects, nothing else.
  static std::shared_ptr<EmbeddedCrm> CreateInMemory();
  // Opens (creating and filling it with the demo data when new) the file.
  static std::shared_ptr<EmbeddedCrm> OpenFile(const std::string& path);
  static std::string DefaultPath();
  ~EmbeddedCrm();
  EmbeddedCrm(const EmbeddedCrm&) = delete;
  EmbeddedCrm& operator=(const EmbeddedCrm&) = delete;

  // ------------------------------------------------------------ seeding
  void LoadDemoData();
  // Adds or replaces an object and its fields.
  void DefineObject(const ObjectDescription& object);
  void AddField(const std::wstring& object, const FieldDescription& field);
  std::optional<ObjectDescription> Describe(std::wstring_view object) const;
  // Stores a record (values by field name; "Id" is ignored) and returns its
  // 18-character id. Raises CrmError for an unknown object or field.
  std::wstring AddRecord(const std::wstring& object, const FieldValues& values);
  std::optional<StoredRecord> FindRecord(std::wstring_view id) const;
  std::vector<StoredRecord> Records(std::wstring_view object) const;
  // A new live session of the user; returns its id.
  std::wstring StartSession(const std::wstring& user_id);
  void AddSession(const std::wstring& session_id, const std::wstring& user_id);
  void EndSession(const std::wstring& session_id);
  // What the user may do with the object (by default: read and create).
  void SetAccess(const std::wstring& user_id, const std::wstring& object, bool readable, bool createable);
  // The softphone layout: info fields and fields of objects per call type
  // ("Inbound", "Outbound", "Internal" or any other name).
  void AddLayoutInfoField(const std::wstring& call_type, const std::wstring& name);
  void AddLayoutItem(const std::wstring& call_type, const std::wstring& object, const std::wstring& field);
  void ClearLayout();
  // Replaces the layout service's reply with this text (none: the layout).
  void SetLayoutReply(std::optional<std::wstring> reply);
  // The code that the password code servlet hands out (may be empty).
  void SetOfflineCode(const std::wstring& code);
  void SetStylesheet(const std::wstring& stylesheet);
  std::wstring Stylesheet() const;
  void SetLabel(const std::wstring& application, const std::wstring& version, LONG locale,
                const std::wstring& section, const std::wstring& name, const std::wstring& text);

  // ------------------------------------------------------------ journal and switches
  std::vector<JournalEntry> Journal() const;
  // The statements of queries and searches, in order.
  std::vector<std::wstring> Statements() const;
  void ClearJournal();
  void Note(const std::wstring& operation, const std::wstring& detail, const std::wstring& body = L"");
  void InjectFault(const Fault& fault);
  void ClearFaults();
  // The switch that applies to this call, if any (and counts the call).
  std::optional<Fault> TakeFault(Operation operation, std::wstring_view text);

  // ------------------------------------------------------------ service
  // Raise CrmError when the call fails (kDeskKitInvalidSession for an
  // unknown session, injected faults, the store); answers carry their errors.
  std::wstring UserIdOf(const std::wstring& session_id);
  StoredRecord UserOf(const std::wstring& session_id);
  ResultSet Query(const std::wstring& session_id, const std::wstring& statement);
  ResultSet Search(const std::wstring& session_id, const std::wstring& statement);
  NewRecordInfo NewRecord(const std::wstring& session_id, const std::wstring& object);
  // values: the fields that were set, by API name.
  WriteResult Create(const std::wstring& session_id, const std::wstring& object, const FieldValues& values);
  WriteResult Update(const std::wstring& session_id, const std::wstring& object, const FieldValues& values);
  std::wstring HttpRequest(const HttpCall& call);
  LabelSet Labels(const std::wstring& session_id, const std::wstring& application, const std::wstring& version,
                  LONG locale, bool from_server);

 private:
  class Catalogue;
  explicit EmbeddedCrm(sqlite3* db);
  void Execute(const char* sql) const;
  void LoadDescriptions();
  std::wstring UserKeyLocked(const std::wstring& session_id) const;
  bool AccessLocked(std::wstring_view user_key, std::wstring_view object, bool create) const;
  const ObjectDescription* DescribeLocked(std::wstring_view object) const;
  std::vector<StoredRecord> RecordsLocked(const ObjectDescription& object) const;
  std::optional<StoredRecord> FindRecordLocked(std::wstring_view id) const;
  std::wstring NewIdLocked(const ObjectDescription& object);
  void WriteValuesLocked(const std::wstring& key, const ObjectDescription& object, const FieldValues& values);
  std::wstring SettingLocked(const char* name) const;
  void SetSettingLocked(const char* name, const std::wstring& value);
  ResultSet RunStatement(const std::wstring& session_id, const std::wstring& statement, bool search);
  WriteResult Write(const std::wstring& session_id, const std::wstring& object, const FieldValues& values,
                    bool create);
  std::optional<Fault> TakeFaultLocked(Operation operation, std::wstring_view text);
  std::wstring LayoutReplyLocked() const;
  std::wstring SoapRequest(const HttpCall& call);

  mutable std::mutex mutex_;
  sqlite3* db_;
  std::map<std::wstring, ObjectDescription> descriptions_;  // by upper-case name
  std::vector<JournalEntry> journal_;
  std::vector<Fault> faults_;
  std::optional<std::wstring> layout_reply_;
  std::vector<std::wstring> local_labels_;  // label sets loaded from the server once
};

// The CRM that new session objects use; null returns to the file.
void InstallCrm(std::shared_ptr<EmbeddedCrm> crm);
// The installed CRM, else the file (opened on first use). Raises CrmError
// (kDeskKitStorage) when the file cannot be opened.
std::shared_ptr<EmbeddedCrm> CurrentCrm();

}  // namespace platform::deskkit
