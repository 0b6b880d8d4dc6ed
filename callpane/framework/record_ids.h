// CRM record ids: compared by their first 15 characters, exactly and
// case-sensitively; the first three characters tell contacts ("003"), leads
// ("00Q") and users ("005") apart.
#pragma once

#include <string>

inline constexpr size_t kRecordIdKeyLength = 15;

// The part of a record id that identifies the record.
inline std::wstring RecordIdKey(const std::wstring& id) { return id.substr(0, kRecordIdKeyLength); }

// A contact, a lead or the no-who entry "WHO_NONE".
inline bool IsWhoId(const std::wstring& id) {
  return id.compare(0, 3, L"003") == 0 || id.compare(0, 3, L"00Q") == 0 || id.compare(0, 3, L"WHO") == 0;
}
inline bool IsLeadId(const std::wstring& id) { return id.compare(0, 3, L"00Q") == 0; }
inline bool IsUserId(const std::wstring& id) { return id.compare(0, 3, L"005") == 0; }
