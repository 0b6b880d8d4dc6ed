/*
 * Exposes one log record as COM properties. The text properties share GetText and PutText, which
 * convert between BSTR and ANSI text inside GuardedCall, while the event type is stored as the
 * record's type word and looked up again when read.
 */
#include "tracelog/qv_log_data.h"

#include "com/ansi_text.h"
#include "com/guarded_call.h"

using platform::com::GuardedCall;

HRESULT CQVLogData::GetText(const std::string& field, BSTR* value) const {
  if (value == nullptr) return E_POINTER;
  return GuardedCall([&] {
    *value = platform::com::AnsiToBstr(field);
    // An empty field must still convert to a non-null BSTR, because null is reported here as lack
    // of memory.
    return *value ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CQVLogData::PutText(std::string* field, BSTR value) {
  return GuardedCall([&] {
    *field = platform::com::BstrToAnsi(value);
    return S_OK;
  });
}

HRESULT CQVLogData::get_Source(BSTR* value) { return GetText(record_.source, value); }
HRESULT CQVLogData::put_Source(BSTR value) { return PutText(&record_.source, value); }
HRESULT CQVLogData::get_Description(BSTR* value) { return GetText(record_.description, value); }
HRESULT CQVLogData::put_Description(BSTR value) { return PutText(&record_.description, value); }
HRESULT CQVLogData::get_Data(BSTR* value) { return GetText(record_.data, value); }
HRESULT CQVLogData::put_Data(BSTR value) { return PutText(&record_.data, value); }
HRESULT CQVLogData::get_User(BSTR* value) { return GetText(record_.user, value); }
HRESULT CQVLogData::put_User(BSTR value) { return PutText(&record_.user, value); }

HRESULT CQVLogData::get_LogEventType(LogEventType* value) {
  if (value == nullptr) return E_POINTER;
  record_.GetType(value);  // no type word: the caller's value stays
  return S_OK;
}

HRESULT CQVLogData::put_LogEventType(LogEventType value) {
  // A value outside the enumeration is ignored, yet the client still gets S_OK.
  record_.SetType(value);
  return S_OK;
}
