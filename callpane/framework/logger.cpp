/*
 * Appends time-stamped UTF-8 lines to one of two log files and keeps the level and both paths in
 * the current user's registry settings. CreateLogger publishes one instance through an atomic
 * pointer, which the free helpers read. They pass through Log to LogV, which filters by level,
 * formats the text and opens the file when it is not open yet. LoadSettings fills the members from
 * the registry and SaveSettings writes them back. The logger's own recursive lock guards the file
 * and the paths, while the level is atomic and is read without it.
 */
#include "callpane/framework/logger.h"

#include <cwctype>
#include <memory>
#include <mutex>

#include "registry/registry.h"
#include "text/wtext.h"
#include "win32/clock.h"
#include "win32/files.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\CirrelaCorp\\CTI";
constexpr wchar_t kLogLevelValue[] = L"LogLevel";
constexpr wchar_t kPageBridgeFileValue[] = L"PageBridgeLogFile";
constexpr wchar_t kCtiConnectorFileValue[] = L"CtiConnectorLogFile";
constexpr wchar_t kPageBridgeFileName[] = L"/page_bridge.log";
constexpr wchar_t kCtiConnectorFileName[] = L"/cti_connector.log";
// Paths are read into a buffer of MAX_PATH characters with the terminator; a
// longer value counts as missing.
constexpr size_t kMaxLineLength = 2048;

int ClampLevel(int level) {
  if (level < kLogLevelMin) return kLogLevelMin;
  if (level > kLogLevelMax) return kLogLevelMax;
  return level;
}

// Counts control characters and DEL as blanks too, so a line break at the end of a format or of an
// argument adds no empty line to the log.
bool IsTrailingBlank(wchar_t c) { return c <= L' ' || c == 0x7F || std::iswspace(static_cast<wint_t>(c)); }

void TrimRight(std::wstring& text) {
  size_t end = text.size();
  while (end > 0 && IsTrailingBlank(text[end - 1])) --end;
  text.resize(end);
}

// On false the path is left untouched, so callers that start with an empty string still have one.
// That covers a missing value, one that does not fit the buffer and one of another type,
// REG_EXPAND_SZ included.
bool ReadPath(HKEY key, const wchar_t* name, std::wstring* path) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof buffer;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ) return false;
  // The size comes back in bytes, and registry text need not end in a null. The length is
  // therefore the first null or the end of the data, whichever comes first; with two-byte
  // characters, 10 bytes give at most 5.
  const size_t chars = size / sizeof(wchar_t);
  size_t length = 0;
  while (length < chars && buffer[length] != 0) ++length;
  path->assign(buffer, length);
  return true;
}

void WritePath(HKEY key, const wchar_t* name, const std::wstring& path) {
  // The byte count includes the terminator, as REG_SZ data needs it: a path of 8 characters is
  // stored as 9.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

// "MM/dd/yyyy" and "hh:mm:ss tt".
std::wstring DateText(const SYSTEMTIME& now) {
  return platform::FormatWide(L"%02u/%02u/%04u", now.wMonth, now.wDay, now.wYear);
}

std::wstring TimeText(const SYSTEMTIME& now) {
  // Hours 0 and 12 both show as 12, so midnight is 12 AM and noon 12 PM; hour 15 becomes 03 PM.
  const unsigned hour12 = now.wHour % 12 == 0 ? 12 : now.wHour % 12;
  return platform::FormatWide(L"%02u:%02u:%02u %s", hour12, now.wMinute, now.wSecond,
                              now.wHour < 12 ? L"AM" : L"PM");
}

// Serialises CreateLogger; GetLogger reads the atomic pointer without it.
std::mutex g_create_mutex;
// The global instance; never destroyed while the process runs (a logger of
// another kind replaces and destroys it).
std::unique_ptr<CCTILogger> g_owner;
std::atomic<CCTILogger*> g_logger{nullptr};

}  // namespace

CCTILogger::CCTILogger(int kind) : kind_(kind) { LoadSettings(); }

CCTILogger::~CCTILogger() {
  // The critical section belongs to the base class, which is destroyed after this body, so it can
  // still be taken and released here.
  CScopedLock lock(this);
  CloseFile();
}

void CCTILogger::Log(int level, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(level, format, args);
  va_end(args);
}

void CCTILogger::LogV(int level, const wchar_t* format, va_list args) {
  CScopedLock lock(this);
  // Level 1 lines pass this test at any setting, because the level is kept at 1 or above. At level
  // 2, a line of level 3 stops here.
  if (level > GetLevel()) return;
  std::wstring pattern(format != nullptr ? format : L"");
  if (pattern.size() > kMaxLineLength) pattern.resize(kMaxLineLength);
  TrimRight(pattern);
  std::wstring message = platform::FormatWideV(pattern.c_str(), args);
  // Cut a second time, because the arguments can make a short format long again.
  if (message.size() > kMaxLineLength) message.resize(kMaxLineLength);
  TrimRight(message);

  SYSTEMTIME now;
  GetLocalTime(&now);
  if (file_ == nullptr) {
    // Append mode keeps what the file already holds, also when it is opened again after a path
    // change.
    file_ = std::fopen(platform::WideToUtf8(OwnPath()).c_str(), "a");
    if (file_ == nullptr) return;  // the next line tries again
  }
  const std::string line = platform::WideToUtf8(DateText(now) + L" " + TimeText(now) + L": " + message + L"\n");
  std::fwrite(line.data(), 1, line.size(), file_);
  // Flushed after each line, so that a crash of the process does not lose lines still in the
  // stream's buffer.
  std::fflush(file_);
}

// Changes the level in memory; the registry keeps the old one until the next SaveSettings.
void CCTILogger::SetLevel(int level) { level_.store(ClampLevel(level), std::memory_order_relaxed); }

// Returns a copy made under the lock, since another thread may be replacing the paths.
std::wstring CCTILogger::GetLogFilePath(bool cti_connector) {
  CScopedLock lock(this);
  return cti_connector ? cti_connector_file_ : page_bridge_file_;
}

void CCTILogger::SetLogFiles(const std::wstring& page_bridge_file, const std::wstring& cti_connector_file) {
  CScopedLock lock(this);
  bool changed = false;
  bool own_changed = false;
  if (!page_bridge_file.empty() && page_bridge_file != page_bridge_file_) {
    page_bridge_file_ = page_bridge_file;
    changed = true;
    own_changed = own_changed || kind_ == kPageBridgeLog;
  }
  if (!cti_connector_file.empty() && cti_connector_file != cti_connector_file_) {
    cti_connector_file_ = cti_connector_file;
    changed = true;
    own_changed = own_changed || kind_ != kPageBridgeLog;
  }
  // Only the file this logger writes to has to be closed. A PageBridge logger given a new CTI
  // connector path saves that path and keeps its own file open.
  if (own_changed) CloseFile();
  if (changed) SaveSettings();
}

void CCTILogger::ReloadSettings() {
  CScopedLock lock(this);
  // This must be a copy: LoadSettings overwrites the string that OwnPath refers to, and a
  // reference would compare equal to itself afterwards.
  const std::wstring own = OwnPath();
  LoadSettings();
  if (OwnPath() != own) CloseFile();
}

void CCTILogger::LoadSettings() {
  CScopedLock lock(this);
  // The lowest level stays in force when the key cannot be opened or the stored level cannot be
  // used.
  int level = kLogLevelMin;
  std::wstring page_bridge_file;
  std::wstring cti_connector_file;
  bool write_back = false;
  HKEY key = nullptr;
  // When the key cannot be opened, both paths are still empty afterwards, so the defaults below
  // ask for the write-back.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, kLogLevelValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value) {
      // A stored level outside the range is ignored and left as it is.
      if (value >= kLogLevelMin && value <= kLogLevelMax) level = static_cast<int>(value);
    } else {
      write_back = true;
    }
    ReadPath(key, kPageBridgeFileValue, &page_bridge_file);
    ReadPath(key, kCtiConnectorFileValue, &cti_connector_file);
    RegCloseKey(key);
  }
  // A path that could not be read and a stored empty one look the same here. Both get a file in
  // the current directory, and storing that full path lets a later start from another directory
  // find the same file.
  if (page_bridge_file.empty()) {
    page_bridge_file = platform::CurrentDirectory() + kPageBridgeFileName;
    write_back = true;
  }
  if (cti_connector_file.empty()) {
    cti_connector_file = platform::CurrentDirectory() + kCtiConnectorFileName;
    write_back = true;
  }
  level_.store(level, std::memory_order_relaxed);
  page_bridge_file_ = page_bridge_file;
  cti_connector_file_ = cti_connector_file;
  if (write_back) SaveSettings();
}

// Writes all three values, whichever of them changed. When the key cannot be created, nothing is
// stored and the values in memory stay in use.
void CCTILogger::SaveSettings() {
  CScopedLock lock(this);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD level = static_cast<DWORD>(GetLevel());
  RegSetValueExW(key, kLogLevelValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
  WritePath(key, kPageBridgeFileValue, page_bridge_file_);
  WritePath(key, kCtiConnectorFileValue, cti_connector_file_);
  RegCloseKey(key);
}

// The caller holds the lock. The null pointer tells LogV to open the file again for its next line.
void CCTILogger::CloseFile() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void CreateLogger(int kind) {
  std::lock_guard<std::mutex> guard(g_create_mutex);
  if (g_owner != nullptr && g_owner->GetKind() == kind) {
    g_owner->ReloadSettings();
    return;
  }
  auto logger = std::make_unique<CCTILogger>(kind);
  // Published before the assignment below destroys the previous logger, so a GetLogger call from
  // here on gets the new one.
  g_logger.store(logger.get(), std::memory_order_release);
  g_owner = std::move(logger);
}

// The acquire pairs with the release in CreateLogger: a thread that sees the pointer also sees the
// members its constructor set.
CCTILogger* GetLogger() { return g_logger.load(std::memory_order_acquire); }

void SetLogLevel(int level) {
  CCTILogger* logger = GetLogger();
  if (logger == nullptr) return;
  logger->SetLevel(level);
  logger->SaveSettings();
  // Shows the level after clamping: a request for 9 is logged as 3. A change to level 1 leaves no
  // line, since this one has level 2.
  logger->Log(2, L"Log level set to %d.", logger->GetLevel());
}

void SetLogFiles(const std::wstring& page_bridge_file, const std::wstring& cti_connector_file) {
  if (CCTILogger* logger = GetLogger()) logger->SetLogFiles(page_bridge_file, cti_connector_file);
}

void WriteLog(int level, const wchar_t* format, const wchar_t* a, const wchar_t* b, const wchar_t* c,
              const wchar_t* d) {
  CCTILogger* logger = GetLogger();
  if (logger == nullptr) return;
  // A format may use up to four %s, as surplus arguments are ignored. A null for %s would be
  // undefined behaviour, so it becomes an empty text.
  auto text = [](const wchar_t* s) { return s != nullptr ? s : L""; };
  logger->Log(level, format, text(a), text(b), text(c), text(d));
}

void LogString(int level, const wchar_t* format, const std::wstring& a) {
  WriteLog(level, format, a.c_str(), L"", L"", L"");
}

void LogString2(int level, const wchar_t* format, const std::wstring& a, const std::wstring& b) {
  WriteLog(level, format, a.c_str(), b.c_str(), L"", L"");
}

void LogString3(int level, const wchar_t* format, const std::wstring& a, const std::wstring& b,
                const std::wstring& c) {
  WriteLog(level, format, a.c_str(), b.c_str(), c.c_str(), L"");
}

void LogStringAndText(int level, const wchar_t* format, const std::wstring& a, const wchar_t* b) {
  WriteLog(level, format, a.c_str(), b, L"", L"");
}
