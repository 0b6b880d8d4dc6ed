// A prepared SQLite statement with wide-text binding, for the embedded CRM.
// Failures raise CrmError (kDeskKitStorage).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::deskkit {

class Sql {
 public:
  Sql(sqlite3* db, const char* sql);
  ~Sql();
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;

  Sql& Bind(int index, std::wstring_view text);
  Sql& Bind(int index, int64_t value);
  // The next row: true while there is one.
  bool Step();
  // Runs a statement that gives no rows.
  void Run();
  std::wstring Text(int column) const;
  int64_t Int(int column) const;
  bool IsNull(int column) const;

 private:
  [[noreturn]] void Fail() const;
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace platform::deskkit
