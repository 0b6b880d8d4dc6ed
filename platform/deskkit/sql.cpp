#include "deskkit/sql.h"

#include <sqlite3.h>

#include "deskkit/crm_types.h"
#include "text/wtext.h"

namespace platform::deskkit {

Sql::Sql(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr) != SQLITE_OK) Fail();
}

Sql::~Sql() { sqlite3_finalize(statement_); }

Sql& Sql::Bind(int index, std::wstring_view text) {
  const std::string utf8 = WideToUtf8(text);
  if (sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail();
  }
  return *this;
}

Sql& Sql::Bind(int index, int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) Fail();
  return *this;
}

bool Sql::Step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail();
}

void Sql::Run() {
  while (Step()) {
  }
}

std::wstring Sql::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  return Utf8ToWide(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))));
}

int64_t Sql::Int(int column) const { return sqlite3_column_int64(statement_, column); }

bool Sql::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

void Sql::Fail() const { throw CrmError(kDeskKitStorage, L"STORAGE: " + Utf8ToWide(sqlite3_errmsg(db_))); }

}  // namespace platform::deskkit
