// The logger COM class: one log file.
#pragma once

#include "com/object.h"
#include "tracelog/event_logger.h"
#include "tracelog/tracelog.h"

// Registered Apartment with the free-threaded marshaler: called directly on
// the caller's thread.
class CQVLogger final : public platform::com::ComObject<CQVLogger, IQVLogger> {
 public:
  HRESULT AddEvent(IQVLogData* log_data) override;
  HRESULT get_Path(BSTR* folder) override;
  HRESULT put_Path(BSTR folder) override;
  HRESULT get_Prefix(BSTR* prefix) override;
  HRESULT put_Prefix(BSTR prefix) override;
  HRESULT CreateNewLog(BSTR folder, BSTR prefix) override;
  HRESULT StartLogging() override;
  HRESULT StopLogging() override;

 protected:
  ~CQVLogger() override = default;

 private:
  friend class platform::com::ComObject<CQVLogger, IQVLogger>;
  CQVLogger() = default;

  CEventLogger logger_;
};
