/*
 * Emulates a tree of named keys and typed values on two SQLite tables, with every handle being
 * little more than a row id. A call fetches the calling thread's connection, checks the handle
 * against the database, walks a backslash path one child at a time and then runs a single
 * statement or a short transaction. Names are converted to UTF-8 and matched through a lower-cased
 * copy stored beside the original spelling. Connections belong to one thread, so the state shared
 * between threads is the root table and the write counter, which successful writes bump after
 * their commit so that cached readers can notice them.
 */
#include "registry/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <vector>

#include "text/wtext.h"

// What an HKEY points to. It holds an id rather than any key data, so the row can vanish through
// another handle while this one is still open; CheckHandle looks for that. Handles with predefined
// set live in g_roots and must not be deleted, the others are heap objects owned by the caller
// until RegCloseKey.
struct RegistryKey {
  sqlite3_int64 id;
  bool predefined;
};

namespace {

// The ids must match the first three rows that kSchema inserts, and the order must match the
// indexes used by the HKEY_ macros.
RegistryKey g_roots[3] = {{1, true}, {2, true}, {3, true}};

// Writes made by this process; with SQLite's data_version (commits by other
// connections) it tells a reader whether anything may have changed.
std::atomic<uint64_t> g_writes{0};

// Passes rc through unchanged, so a function can end with it, and counts only successes. Call it
// after the commit: a count raised earlier could let a reader cache old data under the new stamp.
LSTATUS NoteWrite(LSTATUS rc) {
  if (rc == ERROR_SUCCESS) g_writes.fetch_add(1, std::memory_order_release);
  return rc;
}

// Safe to run on each new connection, since existing tables and rows are left alone.
// UNIQUE(parent, folded) stops two siblings that differ only in ASCII case, and the primary key of
// vals does the same for values. The roots hang under parent 0, which has no row of its own.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, folded TEXT NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB, PRIMARY KEY(key, folded));"
    "INSERT OR IGNORE INTO keys VALUES(1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');";

// Creates the parents of path but not its last component: "/a/b/registry.db" makes "/a" and then
// "/a/b". The search starts at 1 to skip a leading slash. Results are ignored because a directory
// that already exists also makes mkdir fail; a real failure shows up when SQLite opens the file.
void MakeDirectories(const std::string& path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    mkdir(path.substr(0, pos).c_str(), 0700);
  }
}

// Lower-cases ASCII letters only. The bytes of multi-byte UTF-8 characters lie outside A to Z and
// pass through, so "ÄB" becomes "Äb". Lookups and inserts must both use this function, or stored
// names would no longer be found.
std::string Fold(const std::string& utf8) {
  std::string out = utf8;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// One connection per thread and database file; reopened after a fork.
class Connection {
 public:
  // Leaves db() null when any needed step fails, which is how Db() knows to try again on its next
  // call.
  explicit Connection(const std::string& path) {
    MakeDirectories(path);
    // NOMUTEX drops SQLite's own locking per connection, which is acceptable only because Db()
    // keeps connections thread-local.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it still has to be closed.
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // Set before the first statements that need locks, so that several processes starting together
    // wait up to 10 seconds for each other instead of failing at once.
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("BEGIN IMMEDIATE")) {
      Close();
      return;
    }
    const bool ok = Exec(kSchema);
    // The transaction must be ended either way; the connection is kept only if both the schema and
    // the commit succeeded.
    if (!Exec(ok ? "COMMIT" : "ROLLBACK") || !ok) Close();
  }
  ~Connection() { Close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  void Close() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  sqlite3* db_ = nullptr;
};

// pid records which process opened the connections. It starts at 0, which getpid never returns, so
// the first call in a thread takes the reset path with an empty map.
struct ThreadConnections {
  pid_t pid = 0;
  std::map<std::string, std::unique_ptr<Connection>> by_path;
};

// Returns this thread's connection for the current database path, or null if it can't be opened.
// The path is worked out on every call, so a changed environment setting selects another
// connection without closing the earlier one.
sqlite3* Db() {
  thread_local ThreadConnections connections;
  const pid_t pid = getpid();
  if (connections.pid != pid) {
    // A forked child must not touch its parent's connections: abandon them.
    for (auto& entry : connections.by_path) entry.second.release();
    connections.by_path.clear();
    connections.pid = pid;
  }
  const std::string path = platform::registry::DatabasePath();
  auto& slot = connections.by_path[path];
  if (!slot || slot->db() == nullptr) slot = std::make_unique<Connection>(path);
  return slot->db();
}

// Owns one prepared statement. If preparing fails, stmt_ stays null, binding does nothing and Step
// reports SQLITE_ERROR, so callers can chain binds and check only the result of Step. Bind
// positions count from 1, column positions from 0.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db != nullptr) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because callers pass
    // temporaries such as Fold(name).
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, const void* data, size_t size) {
    // A null pointer would bind SQL NULL, so empty data is bound through a non-null pointer to
    // store a blob of length zero.
    sqlite3_bind_blob(stmt_, i, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  sqlite3_int64 Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::string Blob(int col) {
    // The pointer is fetched before the length, the order SQLite asks for. A zero-length blob
    // yields a null pointer and so becomes an empty string.
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    ok_ = db_ != nullptr && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (ok_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool ok() const { return ok_; }
  bool Commit() {
    if (!ok_) return false;
    ok_ = false;
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_;
  bool ok_ = false;
};

std::vector<std::string> SplitPath(LPCWSTR sub_key) {
  std::vector<std::string> parts;
  if (sub_key == nullptr) return parts;
  std::wstring part;
  for (const wchar_t* p = sub_key;; ++p) {
    if (*p == L'\\' || *p == 0) {
      // Runs for the terminator too, so the last part is stored before the loop ends.
      if (!part.empty()) parts.push_back(platform::WideToUtf8(part));
      part.clear();
      if (*p == 0) break;
    } else {
      part.push_back(*p);
    }
  }
  return parts;
}

bool KeyExists(sqlite3* db, sqlite3_int64 id) {
  Statement s(db, "SELECT 1 FROM keys WHERE id = ?");
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW;
}

// Finds the child key of parent; 0 when there is none, -1 on a database error.
sqlite3_int64 FindChild(sqlite3* db, sqlite3_int64 parent, const std::string& name) {
  Statement s(db, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
  if (!s.ok()) return -1;
  s.Bind(1, parent).Bind(2, Fold(name));
  const int rc = s.Step();
  if (rc == SQLITE_ROW) return s.Int(0);
  return rc == SQLITE_DONE ? 0 : -1;
}

// The null handle is tested first because the later checks read through it. Roots skip the row
// lookup, as the delete functions never remove their rows.
LSTATUS CheckHandle(sqlite3* db, HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  if (db == nullptr) return ERROR_BADDB;
  if (!key->predefined && !KeyExists(db, key->id)) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

// Walks down from key one part at a time and sets *id only on success. The two error results of
// FindChild become ERROR_BADDB and ERROR_FILE_NOT_FOUND, so a broken database is not mistaken for
// a missing key.
LSTATUS Resolve(sqlite3* db, HKEY key, LPCWSTR sub_key, sqlite3_int64* id) {
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  sqlite3_int64 current = key->id;
  for (const std::string& part : SplitPath(sub_key)) {
    current = FindChild(db, current, part);
    if (current < 0) return ERROR_BADDB;
    if (current == 0) return ERROR_FILE_NOT_FOUND;
  }
  *id = current;
  return ERROR_SUCCESS;
}

std::string ValueName(LPCWSTR name) { return name ? platform::WideToUtf8(name) : std::string(); }

// Collects id and all its descendants with a recursive query. Run it inside a transaction, because
// the two deletes belong together.
void DeleteSubtree(sqlite3* db, sqlite3_int64 id, bool keep_root) {
  static const char* kTree =
      "WITH RECURSIVE sub(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) ";
  const std::string values = std::string(kTree) + "DELETE FROM vals WHERE key IN sub";
  const std::string keys = std::string(kTree) + "DELETE FROM keys WHERE id IN sub AND id <> ?";
  // Values go first: the tree is found through the keys rows, so once those are gone the values
  // below could no longer be reached.
  Statement v(db, values.c_str());
  v.Bind(1, id);
  v.Step();
  Statement k(db, keys.c_str());
  // The second parameter is the id to spare. With keep_root the key's own row stays while its
  // values are still deleted; otherwise -1 is bound, which matches no key.
  k.Bind(1, id).Bind(2, keep_root ? id : -1);
  k.Step();
}

}  // namespace

// index must be 0, 1 or 2; it is not checked here.
HKEY RegistryRoot(int index) { return &g_roots[index]; }

namespace platform::registry {

// An empty CTI_REGISTRY_DB counts as unset, and XDG_CONFIG_HOME is used only when it is an
// absolute path. Without HOME the base is /tmp/.config.
std::string DatabasePath() {
  if (const char* setting = std::getenv("CTI_REGISTRY_DB"); setting != nullptr && *setting != 0) {
    return setting;
  }
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "/tmp") + "/.config";
  }
  return base + "/cti-connector/registry.db";
}

// Both numbers are needed: data_version does not move for commits made on the same connection, and
// the counter does not see other processes. data_version has meaning only on one connection, so
// compare stamps taken on the same thread. Take the stamp before reading the data it covers, so
// that a write in between makes the cache look stale rather than fresh.
ChangeStamp CurrentChangeStamp() {
  ChangeStamp stamp;
  stamp.process_writes = g_writes.load(std::memory_order_acquire);
  Statement s(Db(), "PRAGMA data_version");
  stamp.data_version = s.Step() == SQLITE_ROW ? s.Int(0) : -1;
  return stamp;
}

// Asks for the size first and then for the data. If the value grows between the two calls, the
// second returns ERROR_MORE_DATA and the result is false. Values of types other than REG_SZ also
// give false.
bool ReadString(HKEY root, const std::wstring& key, const std::wstring& value_name, std::wstring* text) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  LSTATUS rc = RegQueryValueExW(k, value_name.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS && type == REG_SZ) {
    // One spare element covers a size that is not a whole number of characters: with 4-byte
    // wchar_t, 10 bytes give 10 / 4 + 1 = 3 elements, or 12 bytes.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    rc = RegQueryValueExW(k, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
    // Stored data may or may not end in a terminator, so the search for one is bounded by the
    // stored size.
    if (rc == ERROR_SUCCESS) text->assign(buf.data(), wcsnlen(buf.data(), size / sizeof(wchar_t)));
  }
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ;
}

// Creates missing keys along the path. The key and the value are committed separately, so the key
// can remain if setting the value fails.
LSTATUS WriteString(HKEY root, const std::wstring& key, const std::wstring& value_name, const std::wstring& text) {
  HKEY k = nullptr;
  LSTATUS rc = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The terminator is stored as well: "ab" takes three characters, and an empty text takes one.
  rc = RegSetValueExW(k, value_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return rc;
}

}  // namespace platform::registry

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  sqlite3* db = Db();
  sqlite3_int64 id = 0;
  LSTATUS rc = Resolve(db, key, sub_key, &id);
  // Opening a root with an empty path also ends in a heap handle, which has to be closed like any
  // other.
  if (rc != ERROR_SUCCESS) return rc;
  *result = new RegistryKey{id, false};
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result,
                        DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  sqlite3* db = Db();
  // One transaction covers the whole path, so a failure halfway leaves none of the new parents
  // behind, and another process can't insert the same child between the lookup and the insert.
  Transaction tx(db);
  if (!tx.ok()) return ERROR_BADDB;
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  sqlite3_int64 current = key->id;
  bool created = false;
  for (const std::string& part : SplitPath(sub_key)) {
    sqlite3_int64 child = FindChild(db, current, part);
    if (child < 0) return ERROR_BADDB;
    if (child == 0) {
      Statement ins(db, "INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)");
      ins.Bind(1, current).Bind(2, part).Bind(3, Fold(part));
      if (ins.Step() != SQLITE_DONE) return ERROR_BADDB;
      child = sqlite3_last_insert_rowid(db);
      created = true;
    }
    current = child;
  }
  if (!tx.Commit()) return ERROR_BADDB;
  // Opening a path that already exists changes nothing, so it does not invalidate cached readers.
  if (created) NoteWrite(ERROR_SUCCESS);
  *result = new RegistryKey{current, false};
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Roots are accepted and left alone, so callers can close any handle they were given without
// checking its kind.
LSTATUS RegCloseKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  if (!key->predefined) delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) { return CheckHandle(Db(), key); }

// With data null it reports only the size, and with data_size null as well it tests whether the
// value exists. If the value has 12 bytes and the buffer 8, it sets *data_size to 12, returns
// ERROR_MORE_DATA and leaves the buffer untouched.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, DWORD*, DWORD* type, BYTE* data, DWORD* data_size) {
  if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
  sqlite3* db = Db();
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(db, "SELECT type, data FROM vals WHERE key = ? AND folded = ?");
  s.Bind(1, key->id).Bind(2, Fold(ValueName(value_name)));
  const int step = s.Step();
  if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (step != SQLITE_ROW) return ERROR_BADDB;
  const std::string bytes = s.Blob(1);
  // Set before the size checks, so the caller learns the type even when the buffer is too small.
  if (type) *type = static_cast<DWORD>(s.Int(0));
  if (data_size == nullptr) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(bytes.size());
  if (data == nullptr) {
    *data_size = needed;
    return ERROR_SUCCESS;
  }
  if (*data_size < needed) {
    *data_size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *data_size = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_size) {
  if (data == nullptr && data_size != 0) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && data_size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
  sqlite3* db = Db();
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  const std::string name = ValueName(value_name);
  // Updating in place keeps the row's rowid, so a value that is overwritten keeps its position in
  // RegEnumValueW. The name takes on the spelling of the latest write.
  Statement s(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?)"
                  " ON CONFLICT(key, folded) DO UPDATE SET name = excluded.name, type = excluded.type,"
                  " data = excluded.data");
  s.Bind(1, key->id).Bind(2, name).Bind(3, Fold(name)).Bind(4, type).BindBlob(5, data, data_size);
  return NoteWrite(s.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_BADDB);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name) {
  sqlite3* db = Db();
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(db, "DELETE FROM vals WHERE key = ? AND folded = ?");
  s.Bind(1, key->id).Bind(2, Fold(ValueName(value_name)));
  if (s.Step() != SQLITE_DONE) return ERROR_BADDB;
  // A DELETE that matches no row still ends in SQLITE_DONE, so the number of changed rows tells
  // whether the value existed.
  return NoteWrite(sqlite3_changes(db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
  if (sub_key == nullptr || *sub_key == 0) return ERROR_INVALID_PARAMETER;
  sqlite3* db = Db();
  Transaction tx(db);
  if (!tx.ok()) return ERROR_BADDB;
  sqlite3_int64 id = 0;
  LSTATUS rc = Resolve(db, key, sub_key, &id);
  if (rc != ERROR_SUCCESS) return rc;
  // A path made only of backslashes passes the check above and resolves to the key itself, which
  // can be a root.
  if (id <= 3) return ERROR_ACCESS_DENIED;
  Statement children(db, "SELECT 1 FROM keys WHERE parent = ?");
  children.Bind(1, id);
  if (children.Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  DeleteSubtree(db, id, false);
  return NoteWrite(tx.Commit() ? ERROR_SUCCESS : ERROR_BADDB);
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key) {
  sqlite3* db = Db();
  Transaction tx(db);
  if (!tx.ok()) return ERROR_BADDB;
  sqlite3_int64 id = 0;
  LSTATUS rc = Resolve(db, key, sub_key, &id);
  if (rc != ERROR_SUCCESS) return rc;
  // The key's own row survives when the path is null or empty, so the caller's handle stays
  // usable, and also when it is a root.
  const bool keep_root = sub_key == nullptr || *sub_key == 0 || id <= 3;
  DeleteSubtree(db, id, keep_root);
  return NoteWrite(tx.Commit() ? ERROR_SUCCESS : ERROR_BADDB);
}

namespace {
// Sizes count wide characters. "Acme" needs *name_size to be at least 5 and sets it to 4 on
// success; with a smaller buffer it is set to 5 and nothing is copied.
LSTATUS CopyName(const std::string& utf8, LPWSTR name, DWORD* name_size) {
  const std::wstring wide = platform::Utf8ToWide(utf8);
  if (name == nullptr || name_size == nullptr) return ERROR_INVALID_PARAMETER;
  if (*name_size < wide.size() + 1) {
    *name_size = static_cast<DWORD>(wide.size() + 1);
    return ERROR_MORE_DATA;
  }
  wmemcpy(name, wide.c_str(), wide.size() + 1);
  *name_size = static_cast<DWORD>(wide.size());
  return ERROR_SUCCESS;
}
}  // namespace

// index is a position counted from 0 at the time of the call, not a stable identity. If entry 0 is
// deleted during a loop, the old entry 1 moves to 0, so a loop that deletes should keep asking for
// index 0.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD*, LPWSTR, DWORD*, void*) {
  sqlite3* db = Db();
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(db, "SELECT name FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
  s.Bind(1, key->id).Bind(2, index);
  const int step = s.Step();
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return ERROR_BADDB;
  return CopyName(s.Text(0), name, name_size);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD*, DWORD* type, BYTE* data,
                      DWORD* data_size) {
  sqlite3* db = Db();
  LSTATUS rc = CheckHandle(db, key);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
  s.Bind(1, key->id).Bind(2, index);
  const int step = s.Step();
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return ERROR_BADDB;
  // The name is written before the data size is checked, so on ERROR_MORE_DATA for the data,
  // *name_size already holds the shorter output length. Callers must reset it to the buffer's
  // capacity before each call, retries included.
  rc = CopyName(s.Text(0), name, name_size);
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = static_cast<DWORD>(s.Int(1));
  if (data_size) {
    const std::string bytes = s.Blob(2);
    if (data != nullptr && *data_size < bytes.size()) {
      *data_size = static_cast<DWORD>(bytes.size());
      return ERROR_MORE_DATA;
    }
    if (data != nullptr) std::memcpy(data, bytes.data(), bytes.size());
    *data_size = static_cast<DWORD>(bytes.size());
  }
  return ERROR_SUCCESS;
}
