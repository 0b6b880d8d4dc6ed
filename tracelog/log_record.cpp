/*
 * Translates between an event type and its word through one table, so a record stores just the
 * word and GetType searches for the type again on each call.
 */
#include "tracelog/log_record.h"

#include <strings.h>

namespace {

// Indexed by LogEventType.
constexpr const char* kTypeWords[] = {"Information", "Warning", "Error"};
constexpr int kTypeCount = sizeof kTypeWords / sizeof kTypeWords[0];

}  // namespace

void CLogRecord::SetType(LogEventType type) {
  if (type < 0 || type >= kTypeCount) return;
  type_word = kTypeWords[type];
}

bool CLogRecord::GetType(LogEventType* type) const {
  for (int i = 0; i < kTypeCount; ++i) {
    if (strcasecmp(type_word.c_str(), kTypeWords[i]) == 0) {
      *type = static_cast<LogEventType>(i);
      return true;
    }
  }
  return false;
}
