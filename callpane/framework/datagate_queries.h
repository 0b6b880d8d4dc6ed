// The texts of the CRM data access's queries: literals, conditions, field
// lists, the phone search and the log query. Outside input (a caller's
// number, attached data, record ids) enters a query only through these
// functions, as an escaped or validated literal; object and field names are
// passed in by the callers from the CRM's own layout and descriptions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "callpane/framework/cti_types.h"
#include "com/types.h"

// A softphone layout: object name (upper case) → the field API names that the
// layout shows for it, in layout order. Objects in ascending name order.
using CTIFieldLayout = std::map<std::wstring, CTIStringList, platform::Utf16Less>;

// Type codes of the CRM's fields whose values are written without quotes.
inline constexpr LONG kCrmBooleanField = 3;
inline constexpr LONG kCrmNumberField = 7;
inline constexpr LONG kCrmDateTimeField = 14;
bool IsNonQuotedType(LONG type_code);

// 'value' with each backslash and each single quote preceded by a backslash.
std::wstring QuoteQueryLiteral(const std::wstring& value);
// Each character that the CRM's search syntax reserves preceded by a
// backslash, for the braces of a search.
std::wstring EscapeSearchTerm(const std::wstring& text);
// Whether the value is a plain literal of the field's kind: true or false for
// a boolean, a decimal number for a number, a date (2024-01-31) or date-time
// (2024-01-31T09:30:00Z, with optional .sss and an offset) for a date-time.
bool IsPlainLiteral(LONG type_code, const std::wstring& value);

// "field=value": the value bare for a non-quoted field (non_quoted_type one of
// the three codes) when it is a plain literal of its kind, none when it is
// not; quoted for every other field (non_quoted_type 0).
std::optional<std::wstring> BuildCondition(const std::wstring& field, const std::wstring& value,
                                           LONG non_quoted_type);

// The select list of an object's query: the layout's fields other than Name
// and Id, then the name fields (Name when the object has none, only Name, or
// Name among them; else those not in the layout), then Id, and for CONTACT
// with person accounts ",IsPersonAccount". Empty without a layout list.
std::wstring BuildFieldList(const CTIStringList* layout_fields, const std::wstring& object,
                            const CTIStringList* name_fields, bool person_accounts);

// "FIND {number} IN PHONE FIELDS RETURNING " and each object directly
// followed by its field list in parentheses, separated by commas.
std::wstring BuildAniQuery(const std::wstring& number,
                           const std::vector<std::pair<std::wstring, std::wstring>>& objects_and_fields);

// "Select <list> From <object> Where Id='<id>'".
std::wstring BuildLogQuery(const std::wstring& select_list, const std::wstring& object, const std::wstring& id);
