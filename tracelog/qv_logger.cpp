#include "tracelog/qv_logger.h"

#include "com/ansi_text.h"
#include "com/guarded_call.h"
#include "com/support.h"
#include "tracelog/log_record.h"

using platform::com::BstrToAnsi;
using platform::com::GuardedCall;
using platform::com::HasEmbeddedNul;

namespace {

// A text property of the record, read through the interface (empty when the
// getter fails).
std::string ReadText(IQVLogData* data, HRESULT (IQVLogData::*getter)(BSTR*)) {
  platform::com::BStr text;
  if (FAILED((data->*getter)(&text))) return {};
  return BstrToAnsi(text.Get());
}

}  // namespace

HRESULT CQVLogger::AddEvent(IQVLogData* log_data) {
  if (log_data == nullptr) return E_POINTER;
  return GuardedCall([&] {
    CLogRecord record;
    record.data = ReadText(log_data, &IQVLogData::get_Data);
    record.description = ReadText(log_data, &IQVLogData::get_Description);
    // A getter may leave the value unwritten when no type was set: start
    // outside the enumeration, so that the type word then stays empty.
    LogEventType type = static_cast<LogEventType>(-1);
    log_data->get_LogEventType(&type);
    record.SetType(type);
    record.source = ReadText(log_data, &IQVLogData::get_Source);
    record.user = ReadText(log_data, &IQVLogData::get_User);
    logger_.WriteEvent(record);
    return S_OK;
  });
}

HRESULT CQVLogger::get_Path(BSTR* folder) {
  if (folder == nullptr) return E_POINTER;
  return GuardedCall([&] {
    *folder = platform::com::AnsiToBstr(logger_.Folder());
    return *folder ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CQVLogger::put_Path(BSTR folder) {
  if (HasEmbeddedNul(folder)) return E_INVALIDARG;
  return GuardedCall([&] { return logger_.SetFolder(BstrToAnsi(folder)) ? S_OK : E_INVALIDARG; });
}

HRESULT CQVLogger::get_Prefix(BSTR*) { return E_NOTIMPL; }

HRESULT CQVLogger::put_Prefix(BSTR prefix) {
  if (HasEmbeddedNul(prefix)) return E_INVALIDARG;
  return GuardedCall([&] {
    logger_.SetPrefix(BstrToAnsi(prefix));
    return S_OK;
  });
}

HRESULT CQVLogger::CreateNewLog(BSTR folder, BSTR prefix) {
  if (HasEmbeddedNul(folder) || HasEmbeddedNul(prefix)) return E_INVALIDARG;
  return GuardedCall([&] {
    if (!logger_.SetFolder(BstrToAnsi(folder))) return E_INVALIDARG;
    logger_.SetPrefix(BstrToAnsi(prefix));
    // A file that could not be started is reported, so that a caller can
    // leave logging off.
    if (!logger_.CreateNewLog()) return platform::com::ReportError(L"The log file could not be started", E_FAIL);
    return S_OK;
  });
}

HRESULT CQVLogger::StartLogging() {
  logger_.StartLogging();
  return S_OK;
}

HRESULT CQVLogger::StopLogging() {
  logger_.StopLogging();
  return S_OK;
}
