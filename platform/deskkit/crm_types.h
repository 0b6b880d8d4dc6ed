// Data of the embedded CRM shared by its store, its query evaluator and the
// desktop library's objects: object descriptions, stored records, record ids
// and the CRM's own errors.
#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskkit/deskkit.h"

namespace platform::deskkit {

struct FieldDescription {
  std::wstring name;  // API name
  std::wstring label;
  LONG type = kFieldString;
  bool name_field = false;
};

struct ObjectDescription {
  std::wstring name;  // API name, e.g. L"Contact"
  std::wstring label;
  std::wstring plural_label;
  std::wstring key_prefix;  // first three characters of its record ids, e.g. L"003"
  std::vector<FieldDescription> fields;

  // The field of that name, compared without regard to ASCII case.
  const FieldDescription* FindField(std::wstring_view field_name) const;
};

// Field values of a stored record by API name (as the description writes it).
using FieldValues = std::map<std::wstring, std::wstring>;

struct StoredRecord {
  std::wstring id;  // 18 characters
  std::wstring object;
  FieldValues values;
};

// One field of an answered record: its description and value (none when the
// record has no value for it).
struct ResultField {
  FieldDescription description;
  std::optional<std::wstring> value;
};

struct ResultRecord {
  std::wstring object;
  std::wstring object_label;
  std::wstring object_plural_label;
  std::vector<ResultField> fields;
};

// The answer to a query or a search: records, or an error (number not 0).
struct ResultSet {
  LONG error = kDeskKitOk;
  std::wstring error_text;
  std::vector<ResultRecord> records;
};

// An error that the CRM reports; text such as "MALFORMED_QUERY: ...".
class CrmError : public std::exception {
 public:
  CrmError(LONG number, std::wstring text);
  LONG Number() const { return number_; }
  const std::wstring& Text() const { return text_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  LONG number_;
  std::wstring text_;
  std::string what_;
};

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);

// Record ids: 15 case-sensitive letters and digits that identify the record,
// optionally followed by 3 characters that encode the case of the first 15.
bool IsRecordId(std::wstring_view text);
// The first 15 characters, which identify the record.
std::wstring_view IdKey(std::wstring_view id);
// Whether two ids name the same record.
bool SameId(std::wstring_view a, std::wstring_view b);
// The 18-character form of a 15-character id.
std::wstring LongId(std::wstring_view id15);

}  // namespace platform::deskkit
