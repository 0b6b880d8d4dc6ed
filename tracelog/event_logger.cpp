/*
 * Writes log records as text entries to a file whose name is built from a prefix and the local
 * time. CreateNewLog must succeed before WriteEvent can store anything; it settles the folder,
 * creates the file and fetches the lock that loggers in this process share for that path. Each
 * logger's own mutex guards its settings, while the shared path lock covers the slower open,
 * append and close of each entry. Failures to create or write the file are reported through debug
 * output.
 */
#include "tracelog/event_logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "text/wtext.h"
#include "tracelog/log_record.h"
#include "win32/clock.h"
#include "win32/debug_output.h"
#include "win32/files.h"

namespace {

// A file name already taken gets "_2", "_3", ... before ".log"; past this
// many the file is not started.
constexpr int kMaxCopies = 1000;

// Formats twice: the first pass only measures, the second fills a string of exactly that size. The
// first pass uses up its argument list, so it works on a copy. A formatting error gives an empty
// string.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

void Debug(const std::string& label, const std::string& text) { OutputDebugStringA((label + text + "\n").c_str()); }

// Writes to one log file path are serialised by one lock per path in the
// process, whichever logger writes them.
std::shared_ptr<std::mutex> LockForPath(const std::string& path) {
  // The table holds weak pointers, so a lock lives only as long as some logger or running write
  // holds it. Expired entries are swept on each call, which keeps the table from growing with
  // every new log file.
  static std::mutex table_mutex;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard<std::mutex> guard(table_mutex);
  for (auto it = locks.begin(); it != locks.end();) {
    it = it->second.expired() ? locks.erase(it) : std::next(it);
  }
  // A path not seen before gets an empty weak pointer here, so its lock() is null and a mutex is
  // made below.
  std::weak_ptr<std::mutex>& slot = locks[path];
  std::shared_ptr<std::mutex> lock = slot.lock();
  if (!lock) {
    lock = std::make_shared<std::mutex>();
    slot = lock;
  }
  return lock;
}

// write may accept only part of the bytes, so the loop resumes after those already taken; an
// interrupted call is simply repeated.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Creates a new, empty file in the folder; an existing file is never
// truncated. The path of the new file, or empty.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const SYSTEMTIME& time) {
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    const std::string path = JoinPath(folder, CEventLogger::FileName(prefix, time, copy));
    // O_EXCL makes the existence check and the creation one step, so two processes choosing the
    // same name cannot both get it; the loser sees EEXIST and tries the next copy number.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) {
      Debug("Open failed: ", std::to_string(errno));
      return {};
    }
  }
  return {};
}

}  // namespace

// An overlong folder is rejected and the previous one kept. A new folder takes effect at the next
// CreateNewLog; the current file stays in use.
bool CEventLogger::SetFolder(const std::string& folder) {
  if (folder.size() > kMaxFolder) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  folder_ = folder;
  return true;
}

std::string CEventLogger::Folder() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return folder_;
}

void CEventLogger::SetPrefix(const std::string& prefix) {
  std::lock_guard<std::mutex> guard(mutex_);
  prefix_ = prefix;
}

bool CEventLogger::CreateNewLog() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Logging is switched on and the old file dropped before anything can fail, so after a failure
  // events are discarded, not appended to the previous file.
  enabled_ = true;
  file_path_.clear();
  file_lock_.reset();
  OutputDebugStringA("Creating new log\n");
  // The current directory is stored, so later logs go there even if the process changes directory.
  if (folder_.empty()) folder_ = platform::WideToUtf8(platform::CurrentDirectory());
  Debug("Current Directory: ", folder_);
  // Missing parents are created too, so that a folder below a fresh profile
  // can be used at once.
  if (!platform::CreateDirectories(platform::Utf8ToWide(folder_))) {
    Debug("Directory Not created: ", folder_);
    return false;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  file_path_ = CreateUniqueFile(folder_, prefix_, now);
  if (file_path_.empty()) return false;
  file_lock_ = LockForPath(file_path_);
  Debug("File Path: ", file_path_);
  return true;
}

void CEventLogger::StartLogging() {
  std::lock_guard<std::mutex> guard(mutex_);
  enabled_ = true;
}

void CEventLogger::StopLogging() {
  std::lock_guard<std::mutex> guard(mutex_);
  enabled_ = false;
}

bool CEventLogger::Enabled() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return enabled_;
}

std::string CEventLogger::FilePath() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return file_path_;
}

void CEventLogger::WriteEvent(const CLogRecord& record) {
  std::string path;
  std::shared_ptr<std::mutex> file_lock;
  {
    // Path and lock are copied together under the mutex, which is released before any file work. A
    // concurrent CreateNewLog therefore cannot mix two files, and this event still goes to the old
    // one.
    std::lock_guard<std::mutex> guard(mutex_);
    if (!enabled_) return;
    path = file_path_;
    file_lock = file_lock_;
  }
  OutputDebugStringA("Writing Log\n");
  if (!file_lock) {
    Debug("Open failed: ", std::to_string(ENOENT));  // no file was started
    return;
  }
  std::lock_guard<std::mutex> file_guard(*file_lock);
  Debug("Opening file: ", path);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    Debug("Open failed: ", std::to_string(errno));
    return;
  }
  // The time is read while the file lock is held, so waiting for another writer does not leave an
  // entry with an earlier stamp than the one before it.
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (!WriteAll(fd, Entry(TimeStamp(now), record))) Debug("Write failed: ", std::to_string(errno));
  close(fd);
}

// Numbers are not zero-padded: prefix "app", 5 March 2024, 14:07:09 and copy 2 give
// "app_3_5_2024_14_7_9_2.log"; copy 1 has no suffix.
std::string CEventLogger::FileName(const std::string& prefix, const SYSTEMTIME& time, int copy) {
  std::string name = Format("%s_%d_%d_%d_%d_%d_%d", prefix.c_str(), time.wMonth, time.wDay, time.wYear, time.wHour,
                            time.wMinute, time.wSecond);
  if (copy > 1) name += Format("_%d", copy);
  return name + ".log";
}

std::string CEventLogger::TimeStamp(const SYSTEMTIME& time) {
  return Format("%d/%d/%d  %d:%d:%d", time.wMonth, time.wDay, time.wYear, time.wHour, time.wMinute, time.wSecond);
}

std::string CEventLogger::Entry(const std::string& time_stamp, const CLogRecord& record) {
  // "%s\t%s\t%s\t%s\n%s\n\n", built by joining so that texts of any length,
  // and any bytes in them, are written whole.
  return time_stamp + "\t" + record.type_word + "\t" + record.source + "\t" + record.description + "\n" + record.data +
         "\n\n";
}
