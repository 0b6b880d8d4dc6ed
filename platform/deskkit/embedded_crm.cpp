/*
 * Acts as a CRM server inside the process, keeping objects, records, sessions, access rights and
 * labels in one SQLite database. A service call enters itself in the journal, lets an injected
 * fault answer first, resolves the session to a user key, and then works through the Locked
 * helpers; statements go to the rql evaluator over a per-user view. Public methods take mutex_,
 * which is not recursive, while helpers with Locked in their names expect it to be held. Object
 * descriptions are cached in memory and reloaded when an object or field is defined. One CRM is
 * current for the process, opened on first use.
 */
#include "deskkit/embedded_crm.h"

#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "deskkit/rql.h"
#include "deskkit/seed_data.h"
#include "deskkit/sql.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace platform::deskkit {
namespace {

// These are row keys in the settings table of stores that already exist. Renaming one orphans the
// saved value; a new name for the seeded mark, for example, would load the demo data into a filled
// store again.
constexpr char kSeededSetting[] = "seeded";
constexpr char kIdCounterSetting[] = "id_counter";
constexpr char kOfflineCodeSetting[] = "offline_code";
constexpr char kStylesheetSetting[] = "stylesheet";

// Folds ASCII letters only, so the result does not depend on the locale. It forms the keys of
// descriptions_, so storing and looking up must both go through it.
std::wstring Upper(std::wstring_view text) {
  std::wstring upper(text);
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return upper;
}

bool IsUsDate(std::wstring_view s) {  // MM/dd/yyyy, as the desktop writes dates
  // The length test comes first, which keeps the fixed indexes below in range. Only the shape is
  // tested, not the ranges of month and day.
  if (s.size() != 10 || s[2] != L'/' || s[5] != L'/') return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
    if (s[i] < L'0' || s[i] > L'9') return false;
  }
  return true;
}

// The noreturn mark lets a switch case end in this call without a break.
[[noreturn]] void RefuseValue(const FieldDescription& field, const std::wstring& value, const wchar_t* kind) {
  throw CrmError(kDeskKitInvalidFieldValue,
                 L"INVALID_FIELD_VALUE: " + field.name + L" needs " + kind + L", not '" + value + L"'");
}

// Checks a value for its field; returns the text to store.
std::wstring CheckValue(const FieldDescription& field, const std::wstring& value) {
  // Empty passes for any type, because WriteValuesLocked takes an empty value as the order to
  // clear the field.
  if (value.empty()) return value;
  auto refuse = [&](const wchar_t* kind) { RefuseValue(field, value, kind); };
  switch (field.type) {
    case kFieldBoolean:
      // Spellings are reduced to exactly "true" or "false", since WriteValuesLocked later parses
      // the text as a JSON literal. "-1" is the COM automation form of true.
      if (EqualsIgnoreCase(value, L"true") || value == L"1" || value == L"-1") return L"true";
      if (EqualsIgnoreCase(value, L"false") || value == L"0") return L"false";
      // Called directly and not through the lambda: the compiler knows that RefuseValue does not
      // return, so nothing falls through into the number case.
      RefuseValue(field, value, L"true or false");
    case kFieldNumber:
      if (!rql::IsNumberLiteral(value)) refuse(L"a number");
      return value;
    case kFieldDateTime:
      if (!rql::IsDateLiteral(value) && !rql::IsDateTimeLiteral(value) && !IsUsDate(value)) refuse(L"a date");
      return value;
    case kFieldId:
    case kFieldReference:
      if (!IsRecordId(value)) throw CrmError(kDeskKitInvalidId, L"INVALID_ID: " + field.name + L": '" + value + L"' is no record id");
      return value;
    default:
      return value;
  }
}

// Fills the text from the right and leaves "0" as padding: 62 with width 6 gives digit 0, then
// digit 1, hence "000010". Digits that do not fit the width are dropped.
std::wstring Base62(uint64_t n, size_t width) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::wstring text(width, L'0');
  for (size_t i = width; i-- > 0 && n > 0; n /= 62) text[i] = kDigits[n % 62];
  return text;
}

// The quotes make SQLite take the whole field name as one key, even if it contains a dot or a
// bracket.
std::wstring JsonPath(const std::wstring& field) { return L"$.\"" + field + L"\""; }

// A function-local static is built on first use, so code that runs during static initialisation
// can already call InstallCrm or CurrentCrm.
std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<EmbeddedCrm>& Installed() {
  static std::shared_ptr<EmbeddedCrm> crm;
  return crm;
}

}  // namespace

// The user's view of the CRM, for the query evaluator; used under the CRM's lock.
class EmbeddedCrm::Catalogue : public rql::Catalogue {
 public:
  // Keeps a reference to the CRM, so it must not outlive the call that built it and still holds
  // the lock.
  Catalogue(const EmbeddedCrm& crm, std::wstring user_key) : crm_(crm), user_key_(std::move(user_key)) {}
  // An object the user may not read looks just like one that does not exist, so a statement cannot
  // tell the two apart.
  const ObjectDescription* Describe(std::wstring_view object) const override {
    const ObjectDescription* description = crm_.DescribeLocked(object);
    if (description == nullptr || !crm_.AccessLocked(user_key_, description->name, false)) return nullptr;
    return description;
  }
  // Goes to the Locked reader because RunStatement already holds mutex_; the public Records would
  // lock it a second time.
  std::vector<StoredRecord> Records(const ObjectDescription& object) const override {
    return crm_.RecordsLocked(object);
  }

 private:
  const EmbeddedCrm& crm_;
  std::wstring user_key_;
};

// ---------------------------------------------------------------- opening

EmbeddedCrm::EmbeddedCrm(sqlite3* db) : db_(db) {}

// The object owns the handle from construction on, so a throw later in CreateInMemory or OpenFile
// also closes the database through the shared pointer.
EmbeddedCrm::~EmbeddedCrm() { sqlite3_close(db_); }

// Gives an empty store with the schema only; demo data and stylesheet come in through
// LoadDemoData. The content is gone when the object closes its connection.
std::shared_ptr<EmbeddedCrm> EmbeddedCrm::CreateInMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, and it must still be closed. Closing
    // a null handle does nothing.
    sqlite3_close(db);
    throw CrmError(kDeskKitStorage, L"STORAGE: cannot open an in-memory CRM");
  }
  std::shared_ptr<EmbeddedCrm> crm(new EmbeddedCrm(db));
  crm->Execute(std::string(seed::SchemaSql()).c_str());
  crm->LoadDescriptions();
  return crm;
}

std::shared_ptr<EmbeddedCrm> EmbeddedCrm::OpenFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A slash at position 0 means the file sits in the root, which needs no creating; a path without
  // a slash has no directory part.
  if (slash != std::string::npos && slash > 0) CreateDirectories(Utf8ToWide(path.substr(0, slash)));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it has to be copied before the close.
    const std::wstring reason = Utf8ToWide(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    throw CrmError(kDeskKitStorage, L"STORAGE: cannot open " + Utf8ToWide(path) + L": " + reason);
  }
  // Waits up to five seconds for a lock held by another connection instead of failing at once.
  sqlite3_busy_timeout(db, 5000);
  std::shared_ptr<EmbeddedCrm> crm(new EmbeddedCrm(db));
  // This must run before BEGIN, as SQLite does not switch to WAL inside a transaction. With
  // synchronous=NORMAL a power loss may cost the last commits but does not corrupt the file.
  crm->Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  // Takes the write lock before the seeded mark is read. If two processes open a new file
  // together, the second waits here and then finds the mark set, so the demo data goes in once.
  crm->Execute("BEGIN IMMEDIATE");
  try {
    // Runs at each opening, so the schema statements must tolerate tables and rows that are
    // already there.
    crm->Execute(std::string(seed::SchemaSql()).c_str());
    crm->LoadDescriptions();
    if (crm->SettingLocked(kSeededSetting).empty()) {
      crm->Execute(std::string(seed::DemoSql()).c_str());
      crm->SetSettingLocked(kStylesheetSetting, Utf8ToWide(seed::Stylesheet()));
      // The mark commits together with the demo data, so a failure between the two leaves neither
      // and the next opening seeds again.
      crm->SetSettingLocked(kSeededSetting, L"1");
    }
    crm->Execute("COMMIT");
  } catch (...) {
    crm->Execute("ROLLBACK");
    throw;
  }
  return crm;
}

std::string EmbeddedCrm::DefaultPath() {
  // A variable that is set but empty counts as not set.
  if (const char* setting = std::getenv("CTI_DESKKIT_DB"); setting != nullptr && *setting != 0) return setting;
  return WideToUtf8(AppDataDirectory()) + "/cti-connector/deskkit.db";
}

// Runs one or several statements separated by semicolons and ignores any rows. It binds no
// parameters, so values belong in an Sql statement instead.
void EmbeddedCrm::Execute(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::wstring reason = Utf8ToWide(message ? message : "unknown error");
    // SQLite allocated the message and the caller must release it; the text was copied into reason
    // first.
    sqlite3_free(message);
    throw CrmError(kDeskKitStorage, L"STORAGE: " + reason);
  }
}

// Builds a fresh map and swaps it in at the end, so a failure halfway leaves the old descriptions
// intact. The swap invalidates pointers that DescribeLocked returned earlier.
void EmbeddedCrm::LoadDescriptions() {
  std::map<std::wstring, ObjectDescription> descriptions;
  Sql objects(db_, "SELECT name, label, plural_label, key_prefix FROM objects");
  while (objects.Step()) {
    ObjectDescription object{objects.Text(0), objects.Text(1), objects.Text(2), objects.Text(3), {}};
    // std::move is only a cast, so Upper still reads the name before the assignment empties the
    // object.
    descriptions[Upper(object.name)] = std::move(object);
  }
  // The order by position decides the order of fields in each description.
  Sql fields(db_, "SELECT object, name, label, type, name_field FROM fields ORDER BY object, position");
  while (fields.Step()) {
    auto it = descriptions.find(Upper(fields.Text(0)));
    // Field rows whose object has no row of its own are passed over.
    if (it == descriptions.end()) continue;
    it->second.fields.push_back(
        {fields.Text(1), fields.Text(2), static_cast<LONG>(fields.Int(3)), fields.Int(4) != 0});
  }
  descriptions_ = std::move(descriptions);
}

// ---------------------------------------------------------------- store access

const ObjectDescription* EmbeddedCrm::DescribeLocked(std::wstring_view object) const {
  // The lookup ignores ASCII case. The pointer leads into descriptions_ and holds only until the
  // next LoadDescriptions; null means the object is unknown.
  auto it = descriptions_.find(Upper(object));
  return it == descriptions_.end() ? nullptr : &it->second;
}

std::wstring EmbeddedCrm::UserKeyLocked(const std::wstring& session_id) const {
  Sql sql(db_, "SELECT user_id FROM sessions WHERE session_id = ?1");
  sql.Bind(1, session_id);
  // An empty id is refused before the query steps, even if a row with an empty id was stored. Only
  // the session is checked here, not whether the user's record still exists.
  if (session_id.empty() || !sql.Step()) {
    throw CrmError(kDeskKitInvalidSession, L"INVALID_SESSION_ID: Invalid Session ID found in SessionHeader: Illegal Session");
  }
  return sql.Text(0);
}

bool EmbeddedCrm::AccessLocked(std::wstring_view user_key, std::wstring_view object, bool create) const {
  Sql sql(db_, "SELECT readable, createable FROM access WHERE user_id = ?1 AND object = ?2");
  sql.Bind(1, IdKey(user_key)).Bind(2, object);
  // Without a row for this user and object everything is allowed; SetAccess is needed only to
  // restrict.
  if (!sql.Step()) return true;
  return sql.Int(create ? 1 : 0) != 0;
}

// Reads one row per stored field and folds the rows back into records. The left join keeps a
// record without fields as a single row with a null key.
std::vector<StoredRecord> EmbeddedCrm::RecordsLocked(const ObjectDescription& object) const {
  Sql sql(db_,
          "SELECT r.id, j.key, j.value, j.type FROM records r LEFT JOIN json_each(r.data) j "
          "WHERE r.object = ?1 ORDER BY r.seq, j.id");
  sql.Bind(1, object.name);
  std::vector<StoredRecord> records;
  std::wstring last;
  while (sql.Step()) {
    const std::wstring key = sql.Text(0);
    // Grouping by a change of id works only because the rows are ordered by r.seq, which keeps
    // those of one record together.
    if (records.empty() || key != last) {
      records.push_back({LongId(key), object.name, {}});
      last = key;
    }
    if (sql.IsNull(1)) continue;
    const std::wstring type = sql.Text(3);
    // A JSON null is treated like a field that is absent.
    if (type == L"null") continue;
    // json_each reports booleans as 1 and 0, so their text is taken from the type column to give
    // back what CheckValue stored.
    records.back().values[sql.Text(1)] = type == L"true" ? L"true" : type == L"false" ? L"false" : sql.Text(2);
  }
  return records;
}

std::optional<StoredRecord> EmbeddedCrm::FindRecordLocked(std::wstring_view id) const {
  // A malformed id counts as not found and is no error here; callers decide what to report.
  if (!IsRecordId(id)) return std::nullopt;
  Sql sql(db_, "SELECT object FROM records WHERE id = ?1");
  sql.Bind(1, IdKey(id));
  if (!sql.Step()) return std::nullopt;
  const ObjectDescription* object = DescribeLocked(sql.Text(0));
  if (object == nullptr) return std::nullopt;
  // Small stores: reading the object's records is simpler than a second reader.
  for (StoredRecord& record : RecordsLocked(*object)) {
    // The vector is a temporary of this loop, so the record can be moved out of it.
    if (SameId(record.id, id)) return std::move(record);
  }
  return std::nullopt;
}

// Counts on from the saved counter: after "61" the next number is 62, so the key is the prefix,
// "5g0000" and "000010". Inside Write's transaction a rollback takes the counter back too.
std::wstring EmbeddedCrm::NewIdLocked(const ObjectDescription& object) {
  const std::wstring counter = SettingLocked(kIdCounterSetting);
  uint64_t n = counter.empty() ? 0 : std::stoull(counter);
  for (;;) {
    const std::wstring key = object.key_prefix + L"5g0000" + Base62(++n, 6);
    Sql exists(db_, "SELECT 1 FROM records WHERE id = ?1");
    exists.Bind(1, key);
    // Records brought in by SQL, such as the demo data, do not advance the counter, so keys
    // already in use are stepped over.
    if (exists.Step()) continue;
    SetSettingLocked(kIdCounterSetting, std::to_wstring(n));
    return key;
  }
}

// Changes an existing row one field at a time; if the key has no row, the updates do nothing and
// report nothing. Values must have passed CheckValue.
void EmbeddedCrm::WriteValuesLocked(const std::wstring& key, const ObjectDescription& object,
                                    const FieldValues& values) {
  for (const auto& [name, value] : values) {
    const FieldDescription* field = object.FindField(name);
    // Unknown fields and the id are dropped silently, since callers have already reported the
    // former and the latter lives in its own column.
    if (field == nullptr || field->type == kFieldId) continue;
    if (value.empty()) {
      // Clearing a field removes its key, so readers later see it as missing and not as empty
      // text.
      Sql sql(db_, "UPDATE records SET data = json_remove(data, ?2) WHERE id = ?1");
      sql.Bind(1, key).Bind(2, JsonPath(field->name)).Run();
    } else if (field->type == kFieldBoolean) {
      // json() makes the text a real JSON boolean; bound directly, it would be stored as the
      // string "true".
      Sql sql(db_, "UPDATE records SET data = json_set(data, ?2, json(?3)) WHERE id = ?1");
      sql.Bind(1, key).Bind(2, JsonPath(field->name)).Bind(3, value).Run();
    } else {
      // Numbers and dates are stored as text too, so "12.50" comes back exactly as it was written.
      Sql sql(db_, "UPDATE records SET data = json_set(data, ?2, ?3) WHERE id = ?1");
      sql.Bind(1, key).Bind(2, JsonPath(field->name)).Bind(3, value).Run();
    }
  }
}

std::wstring EmbeddedCrm::SettingLocked(const char* name) const {
  Sql sql(db_, "SELECT value FROM settings WHERE name = ?1");
  sql.Bind(1, Utf8ToWide(name));
  // A missing setting and an empty one look the same to callers, who treat both as not set.
  return sql.Step() ? sql.Text(0) : std::wstring();
}

void EmbeddedCrm::SetSettingLocked(const char* name, const std::wstring& value) {
  Sql sql(db_, "INSERT OR REPLACE INTO settings(name, value) VALUES (?1, ?2)");
  sql.Bind(1, Utf8ToWide(name)).Bind(2, value).Run();
}

// ---------------------------------------------------------------- seeding

void EmbeddedCrm::LoadDemoData() {
  std::lock_guard<std::mutex> lock(mutex_);
  Execute(std::string(seed::DemoSql()).c_str());
  // A stylesheet that was set before is kept.
  if (SettingLocked(kStylesheetSetting).empty()) SetSettingLocked(kStylesheetSetting, Utf8ToWide(seed::Stylesheet()));
}

void EmbeddedCrm::DefineObject(const ObjectDescription& object) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The old rows go first, so fields missing from the new definition disappear. Records of the
  // object stay as they are.
  Sql(db_, "DELETE FROM fields WHERE object = ?1").Bind(1, object.name).Run();
  Sql(db_, "DELETE FROM objects WHERE name = ?1").Bind(1, object.name).Run();
  Sql(db_, "INSERT INTO objects(name, label, plural_label, key_prefix) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, object.name).Bind(2, object.label).Bind(3, object.plural_label).Bind(4, object.key_prefix).Run();
  int64_t position = 0;
  for (const FieldDescription& field : object.fields) {
    Sql(db_, "INSERT INTO fields(object, position, name, label, type, name_field) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, object.name).Bind(2, ++position).Bind(3, field.name).Bind(4, field.label)
        .Bind(5, int64_t{field.type}).Bind(6, int64_t{field.name_field ? 1 : 0}).Run();
  }
  LoadDescriptions();
}

void EmbeddedCrm::AddField(const std::wstring& object, const FieldDescription& field) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ObjectDescription* description = DescribeLocked(object);
  if (description == nullptr) throw CrmError(kDeskKitInvalidType, L"INVALID_TYPE: no object " + object);
  Sql(db_,
      "INSERT OR REPLACE INTO fields(object, position, name, label, type, name_field) VALUES "
      "(?1, (SELECT coalesce(max(position), 0) + 1 FROM fields WHERE object = ?1), ?2, ?3, ?4, ?5)")
      .Bind(1, description->name).Bind(2, field.name).Bind(3, field.label).Bind(4, int64_t{field.type})
      .Bind(5, int64_t{field.name_field ? 1 : 0}).Run();
  LoadDescriptions();
}

std::optional<ObjectDescription> EmbeddedCrm::Describe(std::wstring_view object) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ObjectDescription* description = DescribeLocked(object);
  if (description == nullptr) return std::nullopt;
  // Hands out a copy, because the cached description may be replaced once the lock is released.
  return *description;
}

// Adds a record without session, access rights, journal or faults. Errors are thrown here, whereas
// Create puts most of them into its result.
std::wstring EmbeddedCrm::AddRecord(const std::wstring& object, const FieldValues& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  const ObjectDescription* description = DescribeLocked(object);
  if (description == nullptr) throw CrmError(kDeskKitInvalidType, L"INVALID_TYPE: no object " + object);
  FieldValues checked;
  for (const auto& [name, value] : values) {
    const FieldDescription* field = description->FindField(name);
    if (field == nullptr) throw CrmError(kDeskKitInvalidField, L"INVALID_FIELD: no field " + name + L" on " + object);
    // Each value is checked before the insert below, so a bad one leaves no half-filled record
    // behind.
    checked[field->name] = CheckValue(*field, value);
  }
  const std::wstring key = NewIdLocked(*description);
  Sql(db_, "INSERT INTO records(id, object) VALUES (?1, ?2)").Bind(1, key).Bind(2, description->name).Run();
  WriteValuesLocked(key, *description, checked);
  return LongId(key);
}

std::optional<StoredRecord> EmbeddedCrm::FindRecord(std::wstring_view id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FindRecordLocked(id);
}

std::vector<StoredRecord> EmbeddedCrm::Records(std::wstring_view object) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ObjectDescription* description = DescribeLocked(object);
  return description ? RecordsLocked(*description) : std::vector<StoredRecord>{};
}

std::wstring EmbeddedCrm::StartSession(const std::wstring& user_id) {
  static constexpr wchar_t kChars[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  std::wstring session_id = L"00D5g000000Test!AQ";
  for (int i = 0; i < 40; ++i) session_id += kChars[random() % 62];
  // AddSession takes the lock and checks the user id, so this method must not hold mutex_ when it
  // calls it.
  AddSession(session_id, user_id);
  return session_id;
}

void EmbeddedCrm::AddSession(const std::wstring& session_id, const std::wstring& user_id) {
  if (!IsRecordId(user_id)) throw CrmError(kDeskKitInvalidId, L"INVALID_ID: '" + user_id + L"' is no record id");
  std::lock_guard<std::mutex> lock(mutex_);
  Sql(db_, "INSERT OR REPLACE INTO sessions(session_id, user_id) VALUES (?1, ?2)")
      .Bind(1, session_id).Bind(2, IdKey(user_id)).Run();
}

void EmbeddedCrm::EndSession(const std::wstring& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sql(db_, "DELETE FROM sessions WHERE session_id = ?1").Bind(1, session_id).Run();
}

// Withdrawing readable hides the object altogether. Withdrawing createable blocks updates as well
// as inserts, because Write tests the same flag for both.
void EmbeddedCrm::SetAccess(const std::wstring& user_id, const std::wstring& object, bool readable, bool createable) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sql(db_, "INSERT OR REPLACE INTO access(user_id, object, readable, createable) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, IdKey(user_id)).Bind(2, object).Bind(3, int64_t{readable ? 1 : 0}).Bind(4, int64_t{createable ? 1 : 0})
      .Run();
}

void EmbeddedCrm::AddLayoutInfoField(const std::wstring& call_type, const std::wstring& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The NULL object tells these rows apart from those of AddLayoutItem.
  Sql(db_, "INSERT INTO layout(call_type, object, field) VALUES (?1, NULL, ?2)").Bind(1, call_type).Bind(2, name).Run();
}

void EmbeddedCrm::AddLayoutItem(const std::wstring& call_type, const std::wstring& object, const std::wstring& field) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sql(db_, "INSERT INTO layout(call_type, object, field) VALUES (?1, ?2, ?3)")
      .Bind(1, call_type).Bind(2, object).Bind(3, field).Run();
}

void EmbeddedCrm::ClearLayout() {
  std::lock_guard<std::mutex> lock(mutex_);
  Execute("DELETE FROM layout");
}

void EmbeddedCrm::SetLayoutReply(std::optional<std::wstring> reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Held in memory only, unlike the layout rows; passing nullopt takes the reply away.
  layout_reply_ = std::move(reply);
}

void EmbeddedCrm::SetOfflineCode(const std::wstring& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetSettingLocked(kOfflineCodeSetting, code);
}

void EmbeddedCrm::SetStylesheet(const std::wstring& stylesheet) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetSettingLocked(kStylesheetSetting, stylesheet);
}

std::wstring EmbeddedCrm::Stylesheet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return SettingLocked(kStylesheetSetting);
}

void EmbeddedCrm::SetLabel(const std::wstring& application, const std::wstring& version, LONG locale,
                           const std::wstring& section, const std::wstring& name, const std::wstring& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sql(db_, "INSERT OR REPLACE INTO labels(application, version, locale, section, name, text) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, application).Bind(2, version).Bind(3, int64_t{locale}).Bind(4, section).Bind(5, name).Bind(6, text)
      .Run();
}

// ---------------------------------------------------------------- journal and switches

std::vector<JournalEntry> EmbeddedCrm::Journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return journal_;
}

std::vector<std::wstring> EmbeddedCrm::Statements() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> statements;
  for (const JournalEntry& entry : journal_) {
    // The names must match those RunStatement writes. Statements that failed are included, since
    // they are noted before they run.
    if (entry.operation == L"Query" || entry.operation == L"Search") statements.push_back(entry.detail);
  }
  return statements;
}

void EmbeddedCrm::ClearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
}

void EmbeddedCrm::Note(const std::wstring& operation, const std::wstring& detail, const std::wstring& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.push_back({operation, detail, body});
}

void EmbeddedCrm::InjectFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}

void EmbeddedCrm::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::optional<Fault> EmbeddedCrm::TakeFault(Operation operation, std::wstring_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  return TakeFaultLocked(operation, text);
}

// Faults are tried in the order they were added, and an empty match fits any text. With skip 1 and
// times 2, the first matching call passes, the second and third fail, and the fourth passes again.
// A negative times never runs out.
std::optional<Fault> EmbeddedCrm::TakeFaultLocked(Operation operation, std::wstring_view text) {
  for (Fault& fault : faults_) {
    if (fault.operation != operation || text.find(fault.match) == std::wstring_view::npos) continue;
    if (fault.skip > 0) {
      --fault.skip;
      // Ends the search, so a call that is skipped succeeds even if a later fault would match it.
      return std::nullopt;
    }
    if (fault.times == 0) continue;
    if (fault.times > 0) --fault.times;
    return fault;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- service

std::wstring EmbeddedCrm::UserIdOf(const std::wstring& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.push_back({L"UserId", L"", {}});
  // Comes before the session check, so a fault also strikes calls with an invalid session. The
  // text is empty here, so only a fault with an empty match can fire.
  if (auto fault = TakeFaultLocked(Operation::kUserId, L"")) throw CrmError(fault->number, fault->text);
  return LongId(UserKeyLocked(session_id));
}

StoredRecord EmbeddedCrm::UserOf(const std::wstring& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.push_back({L"UserName", L"", {}});
  // Shares its operation with UserIdOf, so calls to either use up the same fault.
  if (auto fault = TakeFaultLocked(Operation::kUserId, L"")) throw CrmError(fault->number, fault->text);
  std::optional<StoredRecord> user = FindRecordLocked(UserKeyLocked(session_id));
  // AddSession does not check that the user's record exists, so the gap shows up here.
  if (!user) throw CrmError(kDeskKitInvalidSession, L"INVALID_SESSION_ID: the session's user no longer exists");
  return std::move(*user);
}

ResultSet EmbeddedCrm::RunStatement(const std::wstring& session_id, const std::wstring& statement, bool search) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.push_back({search ? L"Search" : L"Query", statement, {}});
  if (auto fault = TakeFaultLocked(search ? Operation::kSearch : Operation::kQuery, statement)) {
    // in_answer chooses how the failure reaches the caller: inside an ordinary result, or as an
    // exception.
    if (!fault->in_answer) throw CrmError(fault->number, fault->text);
    return ResultSet{fault->number, fault->text, {}};
  }
  // Stands outside the try block, so an invalid session is thrown, while errors in the statement
  // come back in the result.
  const Catalogue catalogue(*this, UserKeyLocked(session_id));
  try {
    return search ? rql::Run(rql::ParseSearch(statement), catalogue) : rql::Run(rql::ParseSelect(statement), catalogue);
  } catch (const CrmError& e) {
    // Storage trouble is not the statement's fault and stays an exception.
    if (e.Number() == kDeskKitStorage) throw;
    return ResultSet{e.Number(), e.Text(), {}};
  }
}

ResultSet EmbeddedCrm::Query(const std::wstring& session_id, const std::wstring& statement) {
  return RunStatement(session_id, statement, false);
}

ResultSet EmbeddedCrm::Search(const std::wstring& session_id, const std::wstring& statement) {
  return RunStatement(session_id, statement, true);
}

NewRecordInfo EmbeddedCrm::NewRecord(const std::wstring& session_id, const std::wstring& object) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.push_back({L"NewRecord", object, {}});
  if (auto fault = TakeFaultLocked(Operation::kNewRecord, object)) throw CrmError(fault->number, fault->text);
  const std::wstring user = UserKeyLocked(session_id);
  const ObjectDescription* description = DescribeLocked(object);
  // An unreadable object gets the same error as an unknown one. Lacking the right to create is no
  // error and is only reported in the result.
  if (description == nullptr || !AccessLocked(user, description->name, false)) {
    throw CrmError(kDeskKitInvalidType, L"INVALID_TYPE: sObject type '" + object + L"' is not supported.");
  }
  return {*description, AccessLocked(user, description->name, true)};
}

WriteResult EmbeddedCrm::Create(const std::wstring& session_id, const std::wstring& object, const FieldValues& values) {
  return Write(session_id, object, values, true);
}

WriteResult EmbeddedCrm::Update(const std::wstring& session_id, const std::wstring& object, const FieldValues& values) {
  return Write(session_id, object, values, false);
}

// Serves both inserts and updates. Invalid sessions and storage errors are thrown; other refusals
// are returned as a result with number and text.
WriteResult EmbeddedCrm::Write(const std::wstring& session_id, const std::wstring& object, const FieldValues& values,
                               bool create) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::wstring body;
  for (const auto& [name, value] : values) body += name + L"=" + value + L"\n";
  journal_.push_back({create ? L"Create" : L"Update", object, body});
  if (auto fault = TakeFaultLocked(create ? Operation::kCreate : Operation::kUpdate, object)) {
    if (!fault->in_answer) throw CrmError(fault->number, fault->text);
    return WriteResult{fault->number, fault->text, {}};
  }
  const std::wstring user = UserKeyLocked(session_id);
  try {
    const ObjectDescription* description = DescribeLocked(object);
    if (description == nullptr || !AccessLocked(user, description->name, false)) {
      throw CrmError(kDeskKitInvalidType, L"INVALID_TYPE: sObject type '" + object + L"' is not supported.");
    }
    if (!AccessLocked(user, description->name, true)) {
      throw CrmError(kDeskKitInsufficientAccess,
                     L"INSUFFICIENT_ACCESS: the user may not " + std::wstring(create ? L"create " : L"change ") +
                         description->name + L" records");
    }
    FieldValues checked;
    std::wstring id;
    for (const auto& [name, value] : values) {
      const FieldDescription* field = description->FindField(name);
      if (field == nullptr) {
        throw CrmError(kDeskKitInvalidField,
                       L"INVALID_FIELD: No such column '" + name + L"' on entity '" + description->name + L"'.");
      }
      // The id is set aside: it names the record for an update and is refused for an insert.
      if (field->type == kFieldId) {
        id = value;
        continue;
      }
      checked[field->name] = CheckValue(*field, value);
    }
    std::wstring key;
    // Covers the id counter, the new row and the single field updates, so a failure in any of them
    // leaves the record and counter unchanged.
    Execute("BEGIN IMMEDIATE");
    try {
      if (create) {
        if (!id.empty()) throw CrmError(kDeskKitInvalidField, L"INVALID_FIELD_FOR_INSERT_UPDATE: cannot specify Id in an insert call");
        key = NewIdLocked(*description);
        Sql(db_, "INSERT INTO records(id, object) VALUES (?1, ?2)").Bind(1, key).Bind(2, description->name).Run();
      } else {
        if (id.empty()) throw CrmError(kDeskKitInvalidId, L"MISSING_ARGUMENT: Id not specified in an update call");
        if (!IsRecordId(id)) throw CrmError(kDeskKitInvalidId, L"MALFORMED_ID: '" + id + L"' is no record id");
        Sql existing(db_, "SELECT object FROM records WHERE id = ?1");
        existing.Bind(1, IdKey(id));
        // The record must also belong to the object named in the call; the id of another object's
        // record counts as not found.
        if (!existing.Step() || !EqualsIgnoreCase(existing.Text(0), description->name)) {
          throw CrmError(kDeskKitEntityNotFound, L"ENTITY_IS_DELETED: no " + description->name + L" with id " + id);
        }
        key = std::wstring(IdKey(id));
      }
      WriteValuesLocked(key, *description, checked);
      Execute("COMMIT");
    } catch (...) {
      Execute("ROLLBACK");
      // Goes on to the outer handler, which turns it into a result unless it is a storage error.
      throw;
    }
    return WriteResult{kDeskKitOk, {}, LongId(key)};
  } catch (const CrmError& e) {
    if (e.Number() == kDeskKitStorage) throw;
    return WriteResult{e.Number(), e.Text(), {}};
  }
}

LabelSet EmbeddedCrm::Labels(const std::wstring& session_id, const std::wstring& application,
                             const std::wstring& version, LONG locale, bool from_server) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Identifies one label set in the journal, for faults and in local_labels_: "Demo", "2.0" and
  // 1033 give "Demo 2.0 1033".
  const std::wstring name = application + L" " + version + L" " + std::to_wstring(locale);
  journal_.push_back({from_server ? L"LabelsFromServer" : L"LabelsLocal", name, {}});
  if (auto fault = TakeFaultLocked(from_server ? Operation::kLabelsServer : Operation::kLabelsLocal, name)) {
    throw CrmError(fault->number, fault->text);
  }
  // Called only for the exception it throws on an invalid session.
  UserKeyLocked(session_id);
  const bool local = std::find(local_labels_.begin(), local_labels_.end(), name) != local_labels_.end();
  // A local read works only once the set is listed in local_labels_, as a successful server read
  // does. Both kinds take the texts from the same table.
  if (!from_server && !local) {
    throw CrmError(kDeskKitLabelsUnavailable, L"LABELS_UNAVAILABLE: no local copy of the labels of " + name);
  }
  Sql sql(db_, "SELECT section, name, text FROM labels WHERE application = ?1 AND version = ?2 AND locale = ?3");
  sql.Bind(1, application).Bind(2, version).Bind(3, int64_t{locale});
  LabelSet labels;
  while (sql.Step()) labels[{sql.Text(0), sql.Text(1)}] = sql.Text(2);
  if (labels.empty()) throw CrmError(kDeskKitLabelsUnavailable, L"LABELS_UNAVAILABLE: the server has no labels of " + name);
  // Comes after the check for an empty set, so a failed load is not remembered as a local copy.
  if (!local) local_labels_.push_back(name);
  return labels;
}

// ---------------------------------------------------------------- the current CRM

void InstallCrm(std::shared_ptr<EmbeddedCrm> crm) {
  std::lock_guard<std::mutex> lock(CurrentMutex());
  // Callers still holding the previous CRM keep it alive until they let go. Installing null makes
  // the next CurrentCrm open the default file.
  Installed() = std::move(crm);
}

std::shared_ptr<EmbeddedCrm> CurrentCrm() {
  std::lock_guard<std::mutex> lock(CurrentMutex());
  // The lock is held while the file opens, so threads arriving together share one CRM. If opening
  // throws, nothing is installed and the next call tries again.
  if (!Installed()) Installed() = EmbeddedCrm::OpenFile(EmbeddedCrm::DefaultPath());
  return Installed();
}

}  // namespace platform::deskkit
