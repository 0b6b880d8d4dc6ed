// Helpers shared by the CRM data access's source files.
#pragma once

#include <string>
#include <vector>

#include "com/support.h"
#include "deskkit/deskkit.h"

namespace cti::datagate {

// The session's error text ("" without a session or when it cannot be read).
std::wstring SessionErrorText(ICirlaSession* session);
// The records of a result, none when it reports an error. Raises ComError.
std::vector<platform::com::ComPtr<ICirlaRecord>> RecordsOf(ICirlaQueryResult* result);
// Runs a query (option 0); raises ComError when the call fails.
platform::com::ComPtr<ICirlaQueryResult> RunQuery(ICirlaSession* session, const std::wstring& query);
platform::com::ComPtr<ICirlaQueryResult> RunSearch(ICirlaSession* session, const std::wstring& search);
// A yes/no value: VT_BOOL as it is, text "true" (any case), "-1" or "1".
bool IsTrueValue(const VARIANT& value);
// The items separated by the separator.
std::wstring Join(const std::vector<std::wstring>& items, const wchar_t* separator);
// The record's object name in upper case.
std::wstring ObjectNameOf(ICirlaRecord* record);
// The key of the stored password: the password code servlet's reply for the
// session, reversed; empty when the servlet gave none. Raises ComError.
std::wstring FetchPasswordKey(ICirlaSession* session, const std::wstring& instance_url,
                              const std::wstring& session_id);

}  // namespace cti::datagate
