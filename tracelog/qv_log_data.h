// The log-data COM class: one event record that a client fills.
#pragma once

#include "com/object.h"
#include "tracelog/log_record.h"
#include "tracelog/tracelog.h"

// Registered Apartment with the free-threaded marshaler: called directly on
// the caller's thread.
class CQVLogData final : public platform::com::ComObject<CQVLogData, IQVLogData> {
 public:
  HRESULT get_Source(BSTR* value) override;
  HRESULT put_Source(BSTR value) override;
  HRESULT get_Description(BSTR* value) override;
  HRESULT put_Description(BSTR value) override;
  HRESULT get_Data(BSTR* value) override;
  HRESULT put_Data(BSTR value) override;
  HRESULT get_User(BSTR* value) override;
  HRESULT put_User(BSTR value) override;
  HRESULT get_LogEventType(LogEventType* value) override;
  HRESULT put_LogEventType(LogEventType value) override;

 protected:
  ~CQVLogData() override = default;

 private:
  friend class platform::com::ComObject<CQVLogData, IQVLogData>;
  CQVLogData() = default;

  HRESULT GetText(const std::string& field, BSTR* value) const;
  HRESULT PutText(std::string* field, BSTR value);

  CLogRecord record_;
};
