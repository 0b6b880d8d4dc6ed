// One event as the log file writes it: narrow texts in the ANSI code page.
#pragma once

#include <string>

#include "tracelog/tracelog.h"

class CLogRecord {
 public:
  // log_information, log_warning and log_error set the type word; any other
  // value leaves it as it is.
  void SetType(LogEventType type);
  // The type that the type word names (in any letter case); false when it
  // names none, for example when no type was ever set.
  bool GetType(LogEventType* type) const;

  std::string type_word;
  std::string source;
  std::string description;
  std::string data;
  std::string user;  // kept, never written to the file
  std::string spare1;
  std::string spare2;
};
