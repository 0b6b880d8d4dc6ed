// One log file: the folder and prefix it is started with, and the entries
// appended to it while writing is enabled.
#pragma once

#include <memory>
#include <mutex>
#include <string>

struct SYSTEMTIME;
class CLogRecord;

class CEventLogger {
 public:
  // The longest folder, in bytes of the ANSI code page.
  static constexpr size_t kMaxFolder = 1023;

  CEventLogger() = default;
  virtual ~CEventLogger() = default;
  CEventLogger(const CEventLogger&) = delete;
  CEventLogger& operator=(const CEventLogger&) = delete;

  // False, leaving the folder as it was, for a folder longer than kMaxFolder.
  bool SetFolder(const std::string& folder);
  std::string Folder() const;
  void SetPrefix(const std::string& prefix);

  // Enables writing and starts a new, empty file in the folder (the current
  // directory when the folder is empty), creating the folder when needed.
  // An existing file is never reused: a name already taken gets a number.
  // False when the folder or the file cannot be created; writing then stays
  // enabled without a file and entries are dropped.
  bool CreateNewLog();
  void StartLogging();
  void StopLogging();
  bool Enabled() const;
  // The file entries go to; empty before a file was started.
  std::string FilePath() const;

  // Appends one entry while writing is enabled. Entries of one path are
  // written whole, one at a time, whichever thread writes them.
  void WriteEvent(const CLogRecord& record);

  // "<prefix>_<month>_<day>_<year>_<hour>_<minute>_<second>.log"
  // copy > 1 names a further file of the same second: "..._<copy>.log".
  static std::string FileName(const std::string& prefix, const SYSTEMTIME& time, int copy = 1);
  // "<month>/<day>/<year>  <hour>:<minute>:<second>"
  static std::string TimeStamp(const SYSTEMTIME& time);
  static std::string Entry(const std::string& time_stamp, const CLogRecord& record);

 private:
  mutable std::mutex mutex_;  // guards the members below, not the file
  std::string folder_;
  std::string prefix_ = "KS";
  std::string file_path_;
  std::shared_ptr<std::mutex> file_lock_;
  bool enabled_ = false;
};
