/*
 * Keeps folders, default folders and items with their properties in SQLite, and a journal and a
 * list of faults in memory. One mutex guards the connection and both lists; it is not recursive,
 * so public operations lock it and the helpers named Locked rely on their caller. Saving an item
 * and seeding the standard folders each run in a Transaction, so an exception part-way undoes the
 * whole step. The store's own operations neither write the journal nor consult the faults; that is
 * left to the callers. A second mutex guards the process-wide current store.
 */
#include "outlook/contact_store.h"

#include <sqlite3.h>

#include <cstdlib>

#include "com/support.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace platform::outlook {
namespace {

using Outlook::OlDefaultFolders;
using Outlook::OlItemType;

// Every statement has IF NOT EXISTS, so the schema can run on each open. An INTEGER PRIMARY KEY is
// SQLite's rowid, by default one more than the largest in use, which is why ordering by id gives
// the order of insertion. The key of properties allows one value per item and name.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS folders("
    "  id INTEGER PRIMARY KEY, parent INTEGER REFERENCES folders(id), name TEXT NOT NULL,"
    "  item_type INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS default_folders(kind INTEGER PRIMARY KEY, folder INTEGER NOT NULL REFERENCES folders(id));"
    "CREATE TABLE IF NOT EXISTS items("
    "  id INTEGER PRIMARY KEY, folder INTEGER NOT NULL REFERENCES folders(id), item_type INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS properties("
    "  item INTEGER NOT NULL REFERENCES items(id), name TEXT NOT NULL, value TEXT NOT NULL,"
    "  PRIMARY KEY(item, name));"
    "CREATE INDEX IF NOT EXISTS items_by_folder ON items(folder, id);"
    "CREATE INDEX IF NOT EXISTS folders_by_parent ON folders(parent, id);";

// Call it straight after the failing call: the message belongs to the connection, and the next
// SQLite call on it may replace it.
[[noreturn]] void StorageError(sqlite3* db, const std::wstring& what) {
  com::IssueError(E_FAIL, L"The contact store failed (" + what + L"): " + Utf8ToWide(sqlite3_errmsg(db)));
}

// One prepared statement; failures raise ComError.
class Statement {
 public:
  // When prepare fails the constructor throws and the destructor does not run; SQLite has then
  // left no statement to finalize.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr) != SQLITE_OK) StorageError(db_, L"prepare");
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
  // SQLite copy the bytes, which is needed because utf8 is gone when this returns. An empty text
  // is bound as an empty string, not as NULL.
  Statement& Bind(int index, std::wstring_view text) {
    const std::string utf8 = WideToUtf8(text);
    if (sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
      StorageError(db_, L"bind");
    }
    return *this;
  }
  Statement& Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) StorageError(db_, L"bind");
    return *this;
  }
  Statement& Bind(int index, std::optional<int64_t> value) {
    if (value) return Bind(index, *value);
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) StorageError(db_, L"bind");
    return *this;
  }
  // The next row: true while there is one.
  bool Step() {
    // Columns may be read only after this returned true, and only until the next step.
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) StorageError(db_, L"step");
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  std::wstring Text(int column) const {
    // The text is fetched before its length: this call may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) return {};
    return Utf8ToWide(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::optional<int64_t> OptionalInt(int column) const {
    // The type has to be asked for, since reading NULL as an integer gives 0, which would look
    // like a real id.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return Int(column);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so what is checked inside the transaction still
  // holds when it writes. SQLite does not nest transactions, so the helpers called inside one must
  // not begin their own.
  explicit Transaction(sqlite3* db) : db_(db) { Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // The result is ignored because a destructor that runs during an exception must not throw.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    Exec("COMMIT");
    // Set only after COMMIT succeeded; when COMMIT throws, the destructor still rolls back.
    done_ = true;
  }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) StorageError(db_, Utf8ToWide(sql));
  }
  sqlite3* db_;
  bool done_ = false;
};

// A folder's entry id: a fixed-width hex text, unique within the store.
std::wstring EntryIdOf(FolderId id) {
  // The prefix is constant and the id fills 16 upper-case hex digits, so each text has 38
  // characters. Id 10 ends in 000000000000000A.
  return L"000000004F4C53544F5245" + FormatWide(L"%016llX", static_cast<unsigned long long>(id));
}

// Relies on the column order id, parent, name, item_type, so queries read through it must select
// exactly that. The entry id is computed from the id and not stored.
FolderRecord ReadFolder(const Statement& row) {
  FolderRecord folder;
  folder.id = row.Int(0);
  folder.parent = row.OptionalInt(1);
  folder.name = row.Text(2);
  folder.default_item_type = static_cast<OlItemType>(row.Int(3));
  folder.entry_id = EntryIdOf(folder.id);
  return folder;
}

std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}
// Use it only with CurrentMutex held; the static's own initialization is thread-safe, but later
// reads and writes of the pointer are not.
std::shared_ptr<ContactStore>& Installed() {
  static std::shared_ptr<ContactStore> store;
  return store;
}

}  // namespace

// ---------------------------------------------------------------- opening

ContactStore::ContactStore(sqlite3* db) : db_(db) {}

// Statements are locals of the methods that use them, so none is open any more and the close can
// succeed.
ContactStore::~ContactStore() { sqlite3_close(db_); }

std::shared_ptr<ContactStore> ContactStore::CreateInMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually gives back a handle even when opening fails, and it must be closed; closing
    // null does nothing.
    sqlite3_close(db);
    com::IssueError(E_FAIL, L"The contact store cannot be created in memory.");
  }
  std::shared_ptr<ContactStore> store(new ContactStore(db));
  store->Execute(kSchema);
  return store;
}

std::shared_ptr<ContactStore> ContactStore::OpenFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Creates the directory part only: /a/b.db gives /a, while b.db and /b.db have nothing to
  // create.
  if (slash != std::string::npos && slash > 0) CreateDirectories(Utf8ToWide(path.substr(0, slash)));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::wstring reason = Utf8ToWide(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    com::IssueError(E_FAIL, L"The contact store " + Utf8ToWide(path) + L" cannot be opened: " + reason);
  }
  // In milliseconds. Set first, so that the statements below also wait for another process that
  // holds the file.
  sqlite3_busy_timeout(db, 5000);
  std::shared_ptr<ContactStore> store(new ContactStore(db));
  // Must come before the transaction, since SQLite does not switch to WAL inside one.
  store->Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  // Counting and seeding share one transaction, so when two processes open a new file the second
  // waits and then finds the folders of the first. Declared after store, it also rolls back before
  // the connection closes.
  Transaction transaction(db);
  store->Execute(kSchema);
  Statement count(db, "SELECT COUNT(*) FROM folders");
  count.Step();
  // No lock is needed, as no other thread can reach the store yet. An existing file without
  // folders is seeded too.
  if (count.Int(0) == 0) store->AddStandardFoldersLocked();
  transaction.Commit();
  return store;
}

std::string ContactStore::DefaultPath() {
  // A variable that is set but empty counts as unset.
  if (const char* setting = std::getenv("CTI_OUTLOOK_DB"); setting != nullptr && *setting != 0) return setting;
  return WideToUtf8(AppDataDirectory()) + "/cti-connector/outlook.db";
}

void ContactStore::Execute(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied before the free below, because IssueError throws and SQLite's message would otherwise
    // leak.
    const std::wstring reason = Utf8ToWide(message ? message : "unknown error");
    sqlite3_free(message);
    com::IssueError(E_FAIL, L"The contact store failed: " + reason);
  }
}

// ---------------------------------------------------------------- seeding

StandardFolders ContactStore::AddStandardFolders() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Taken after the lock and so ended before the unlock; otherwise statements of other threads on
  // the same connection would fall into this transaction.
  Transaction transaction(db_);
  const StandardFolders folders = AddStandardFoldersLocked();
  transaction.Commit();
  return folders;
}

// The caller provides the lock and the transaction. A second call adds another set of folders and
// moves the defaults to it.
StandardFolders ContactStore::AddStandardFoldersLocked() {
  StandardFolders folders;
  folders.root = AddFolderLocked(std::nullopt, L"Personal Folders", Outlook::olMailItem);
  // Each row points at the member of folders that receives the new id, so a further standard
  // folder needs a member and a row.
  const struct {
    FolderId* id;
    const wchar_t* name;
    OlItemType type;
    OlDefaultFolders kind;
  } kStandard[] = {
      {&folders.deleted_items, L"Deleted Items", Outlook::olMailItem, Outlook::olFolderDeletedItems},
      {&folders.inbox, L"Inbox", Outlook::olMailItem, Outlook::olFolderInbox},
      {&folders.sent_items, L"Sent Items", Outlook::olMailItem, Outlook::olFolderSentMail},
      {&folders.calendar, L"Calendar", Outlook::olAppointmentItem, Outlook::olFolderCalendar},
      {&folders.contacts, L"Contacts", Outlook::olContactItem, Outlook::olFolderContacts},
  };
  for (const auto& standard : kStandard) {
    *standard.id = AddFolderLocked(folders.root, standard.name, standard.type);
    SetDefaultFolderLocked(standard.kind, *standard.id);
  }
  return folders;
}

FolderId ContactStore::AddFolder(std::optional<FolderId> parent, const std::wstring& name, OlItemType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  return AddFolderLocked(parent, name, type);
}

FolderId ContactStore::AddFolderLocked(std::optional<FolderId> parent, const std::wstring& name, OlItemType type) {
  if (parent) {
    // Looked up here so that an unknown parent gives a clear E_INVALIDARG; SQLite does not check
    // REFERENCES by default.
    Statement exists(db_, "SELECT 1 FROM folders WHERE id = ?");
    exists.Bind(1, *parent);
    if (!exists.Step()) com::IssueError(E_INVALIDARG, L"The contact store has no folder " + std::to_wstring(*parent) + L".");
  }
  Statement insert(db_, "INSERT INTO folders(parent, name, item_type) VALUES(?, ?, ?)");
  insert.Bind(1, parent).Bind(2, name).Bind(3, static_cast<int64_t>(type)).Run();
  // The value belongs to the connection, so it is this insert's id only because the lock is still
  // held.
  return sqlite3_last_insert_rowid(db_);
}

void ContactStore::SetDefaultFolder(OlDefaultFolders kind, std::optional<FolderId> folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetDefaultFolderLocked(kind, folder);
}

void ContactStore::SetDefaultFolderLocked(OlDefaultFolders kind, std::optional<FolderId> folder) {
  // The kind is the primary key, so the old row has to go before a new one fits. Removing a
  // missing row is no error.
  Statement remove(db_, "DELETE FROM default_folders WHERE kind = ?");
  remove.Bind(1, static_cast<int64_t>(kind)).Run();
  if (!folder) return;
  Statement insert(db_, "INSERT INTO default_folders(kind, folder) VALUES(?, ?)");
  insert.Bind(1, static_cast<int64_t>(kind)).Bind(2, *folder).Run();
}

ItemId ContactStore::AddItem(FolderId folder, OlItemType type, const Properties& properties) {
  // Takes no lock itself, because SaveItem does and the mutex is not recursive.
  return SaveItem(std::nullopt, folder, type, properties);
}

// ---------------------------------------------------------------- service

std::vector<FolderRecord> ContactStore::Folders(std::optional<FolderId> parent) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Two queries are needed because in SQL parent = NULL is never true; the second has no parameter
  // to bind.
  Statement select(db_, parent ? "SELECT id, parent, name, item_type FROM folders WHERE parent = ? ORDER BY id"
                               : "SELECT id, parent, name, item_type FROM folders WHERE parent IS NULL ORDER BY id");
  if (parent) select.Bind(1, *parent);
  std::vector<FolderRecord> folders;
  while (select.Step()) folders.push_back(ReadFolder(select));
  return folders;
}

std::optional<FolderRecord> ContactStore::Folder(FolderId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement select(db_, "SELECT id, parent, name, item_type FROM folders WHERE id = ?");
  select.Bind(1, id);
  if (!select.Step()) return std::nullopt;
  return ReadFolder(select);
}

std::optional<FolderId> ContactStore::DefaultFolder(OlDefaultFolders kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement select(db_, "SELECT folder FROM default_folders WHERE kind = ?");
  select.Bind(1, static_cast<int64_t>(kind));
  if (!select.Step()) return std::nullopt;
  return select.Int(0);
}

std::vector<ItemRecord> ContactStore::Items(FolderId folder) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ItemRecord> items;
  Statement select(db_, "SELECT id, item_type FROM items WHERE folder = ? ORDER BY id");
  select.Bind(1, folder);
  // Maps an item's id to its position in items, so one further query can fill in the properties of
  // the whole folder. With items 4 and 9 it holds 4 to 0 and 9 to 1, and a property row of item 9
  // goes to items[1].
  std::map<ItemId, size_t> index;
  while (select.Step()) {
    index[select.Int(0)] = items.size();
    items.push_back({select.Int(0), folder, static_cast<OlItemType>(select.Int(1)), {}});
  }
  Statement properties(db_,
                       "SELECT p.item, p.name, p.value FROM properties p JOIN items i ON i.id = p.item "
                       "WHERE i.folder = ?");
  properties.Bind(1, folder);
  while (properties.Step()) {
    auto it = index.find(properties.Int(0));
    // Another process may add an item between the two queries; its properties are then skipped.
    if (it != index.end()) items[it->second].properties[properties.Text(1)] = properties.Text(2);
  }
  return items;
}

ItemId ContactStore::SaveItem(std::optional<ItemId> id, FolderId folder, OlItemType type,
                              const Properties& properties) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(db_);
  // For an existing item only the properties are written; folder and type are ignored and the
  // stored ones stay.
  if (id) {
    Statement exists(db_, "SELECT 1 FROM items WHERE id = ?");
    exists.Bind(1, *id);
    if (!exists.Step()) com::IssueError(E_FAIL, L"The item no longer exists.");
  } else {
    Statement folder_exists(db_, "SELECT 1 FROM folders WHERE id = ?");
    folder_exists.Bind(1, folder);
    if (!folder_exists.Step()) com::IssueError(E_INVALIDARG, L"The contact store has no folder " + std::to_wstring(folder) + L".");
    Statement insert(db_, "INSERT INTO items(folder, item_type) VALUES(?, ?)");
    insert.Bind(1, folder).Bind(2, static_cast<int64_t>(type)).Run();
    id = sqlite3_last_insert_rowid(db_);
  }
  WritePropertiesLocked(*id, properties);
  transaction.Commit();
  return *id;
}

// Replaces the whole set: a name missing from properties is gone afterwards. It needs the caller's
// transaction, so that a failing insert also brings the deleted rows back.
void ContactStore::WritePropertiesLocked(ItemId item, const Properties& properties) {
  Statement remove(db_, "DELETE FROM properties WHERE item = ?");
  remove.Bind(1, item).Run();
  for (const auto& [name, value] : properties) {
    if (value.empty()) continue;  // an empty property is an unset one
    Statement insert(db_, "INSERT INTO properties(item, name, value) VALUES(?, ?, ?)");
    insert.Bind(1, item).Bind(2, name).Bind(3, value).Run();
  }
}

// ---------------------------------------------------------------- journal and switches

std::vector<std::wstring> ContactStore::Journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return journal_;
}

void ContactStore::ClearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
}

void ContactStore::Note(std::wstring entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.push_back(std::move(entry));
}

void ContactStore::InjectFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}

void ContactStore::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

// Tries the faults in the order they were added, and the first that applies ends the search. With
// skip 1 and times 2, the first matching call passes, the next two fail and later ones pass again.
std::optional<Fault> ContactStore::TakeFault(Operation operation, std::wstring_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Fault& fault : faults_) {
    if (fault.operation != operation || (!fault.match.empty() && fault.match != text)) continue;
    // A used-up fault stays in the list but no longer counts calls.
    if (fault.times == 0) continue;
    if (fault.skip > 0) {
      --fault.skip;
      // A call that this fault lets pass may still be failed, or counted, by a later one.
      continue;
    }
    // A negative times is never counted down, so such a fault lasts until ClearFaults.
    if (fault.times > 0) --fault.times;
    return fault;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- the current store

void InstallContactStore(std::shared_ptr<ContactStore> store) {
  std::lock_guard<std::mutex> lock(CurrentMutex());
  // Holders of the previous store keep it alive through their own pointers; only later calls of
  // CurrentContactStore see the new one.
  Installed() = std::move(store);
}

std::shared_ptr<ContactStore> CurrentContactStore() {
  std::lock_guard<std::mutex> lock(CurrentMutex());
  // Opened under the lock, so threads that arrive together get the same store. If opening throws,
  // nothing is installed and the next call tries again.
  if (!Installed()) Installed() = ContactStore::OpenFile(ContactStore::DefaultPath());
  return Installed();
}

}  // namespace platform::outlook
