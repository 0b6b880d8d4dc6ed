// TraceLog: the telephony side's event log files. A client creates a logger
// ("TraceLog.QVLogger"), points it at a folder and a prefix, starts a file
// with CreateNewLog and hands it one log-data record ("TraceLog.QVLogData")
// per event.
#pragma once

#include <cstdint>

#include "com/unknown.h"

enum LogEventType : int32_t {
  log_information = 0,
  log_warning = 1,
  log_error = 2,
};

// One event. Texts are kept in the ANSI code page; a null BSTR stores the
// empty text.
struct IQVLogData : IDispatch {
  static constexpr IID kIid = MakeGuid("{B1928760-D4C0-4731-856A-FB4B91DE8B61}");
  using Base = IDispatch;
  virtual HRESULT get_Source(BSTR* value) = 0;
  virtual HRESULT put_Source(BSTR value) = 0;
  virtual HRESULT get_Description(BSTR* value) = 0;
  virtual HRESULT put_Description(BSTR value) = 0;
  virtual HRESULT get_Data(BSTR* value) = 0;
  virtual HRESULT put_Data(BSTR value) = 0;
  virtual HRESULT get_User(BSTR* value) = 0;
  virtual HRESULT put_User(BSTR value) = 0;
  // Leaves *value unchanged when no type has been set.
  virtual HRESULT get_LogEventType(LogEventType* value) = 0;
  // A value outside the enumeration is ignored.
  virtual HRESULT put_LogEventType(LogEventType value) = 0;

 protected:
  ~IQVLogData() = default;
};

// One log file. CreateNewLog starts a file named
// "<prefix>_<month>_<day>_<year>_<hour>_<minute>_<second>.log" in the folder
// and enables writing; AddEvent appends one entry while writing is enabled.
struct IQVLogger : IDispatch {
  static constexpr IID kIid = MakeGuid("{5B424B13-AA31-47D6-BBB4-A4CE5A14CEE5}");
  using Base = IDispatch;
  virtual HRESULT AddEvent(IQVLogData* log_data) = 0;
  virtual HRESULT get_Path(BSTR* folder) = 0;
  // E_INVALIDARG for a folder of more than 1023 bytes (the folder stays).
  virtual HRESULT put_Path(BSTR folder) = 0;
  virtual HRESULT get_Prefix(BSTR* prefix) = 0;  // E_NOTIMPL
  virtual HRESULT put_Prefix(BSTR prefix) = 0;
  // E_FAIL when the folder or the file could not be created: writing is then
  // enabled without a file, so entries are dropped until a file starts.
  virtual HRESULT CreateNewLog(BSTR folder, BSTR prefix) = 0;
  virtual HRESULT StartLogging() = 0;
  virtual HRESULT StopLogging() = 0;

 protected:
  ~IQVLogger() = default;
};

constexpr GUID LIBID_TRACELOGLib = MakeGuid("{5A8A1780-4347-4447-9179-5B28D9C33842}");
constexpr CLSID CLSID_QVLogData = MakeGuid("{FA99C4C6-69C9-4279-9D42-04FE0148C6CE}");
constexpr CLSID CLSID_QVLogger = MakeGuid("{26F401A2-CF18-4C09-A459-99C5C79E4807}");

#define TRACELOG_PROGID_QVLOGDATA L"TraceLog.QVLogData"
#define TRACELOG_PROGID_QVLOGGER L"TraceLog.QVLogger"
