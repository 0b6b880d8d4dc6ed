// CCTILogger: the diagnostic log of PageBridge (kind 0, the PageBridge log
// file) and of CallPane (kind 1, the CTI connector log file). Both share the
// per-user settings under HKCU "Software\CirrelaCorp\CTI": the level and both
// paths. Each process keeps one global instance (this code is compiled into
// each deliverable with hidden visibility, so each has its own).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "callpane/framework/lockable.h"

// Stands for the values of secrets ("PASSWORD", "SID", the CRM session id)
// wherever a log line would show them.
inline constexpr wchar_t kLogSecretMask[] = L"********";

inline constexpr int kPageBridgeLog = 0;
inline constexpr int kCtiConnectorLog = 1;

// Levels: 1 errors and warnings, 2 information, 3 detail.
inline constexpr int kLogLevelMin = 1;
inline constexpr int kLogLevelMax = 3;

class CCTILogger : public CCriticalSection {
 public:
  // Loads the settings, writing them back when some were missing.
  explicit CCTILogger(int kind);
  ~CCTILogger() override;

  // Writes one line when level is at most the logger's level. The format
  // follows the wide printf conventions ("%s" takes a wide string); it must
  // be the caller's own text, never outside text.
  virtual void Log(int level, const wchar_t* format, ...);

  void LogV(int level, const wchar_t* format, va_list args);
  int GetKind() const { return kind_; }
  int GetLevel() const { return level_.load(std::memory_order_relaxed); }
  // Levels outside 1 to 3 are brought into that range, so that no setting
  // silences the log or is rejected at the next start.
  void SetLevel(int level);
  // The current path of the CTI connector log (true) or the PageBridge log.
  std::wstring GetLogFilePath(bool cti_connector);
  // Replaces each path that differs; an empty path keeps the current one.
  // Closes the open file when the logger's own path changed and writes the
  // settings back when either changed.
  void SetLogFiles(const std::wstring& page_bridge_file, const std::wstring& cti_connector_file);
  // Reads the settings again, as a new logger would.
  void ReloadSettings();
  void SaveSettings();

 private:
  void LoadSettings();
  std::wstring& OwnPath() { return kind_ == kPageBridgeLog ? page_bridge_file_ : cti_connector_file_; }
  void CloseFile();

  const int kind_;
  std::atomic<int> level_{kLogLevelMin};
  std::wstring cti_connector_file_;
  std::wstring page_bridge_file_;
  FILE* file_ = nullptr;
};

// Makes a logger of that kind the process's global instance. A global logger
// of the same kind is kept and reloads its settings, so that a controller
// created again does not leave a logger with an open file behind.
void CreateLogger(int kind);
// The global logger, or null before CreateLogger.
CCTILogger* GetLogger();
// On the global logger: set the level (within 1 to 3), save the settings and
// log "Log level set to %d." at level 2.
void SetLogLevel(int level);
void SetLogFiles(const std::wstring& page_bridge_file, const std::wstring& cti_connector_file);

// Logging helpers: each passes exactly four wide strings to Log, empty texts
// filling the unused places; they do nothing without a global logger.
void WriteLog(int level, const wchar_t* format, const wchar_t* a, const wchar_t* b, const wchar_t* c,
              const wchar_t* d);
void LogString(int level, const wchar_t* format, const std::wstring& a);
void LogString2(int level, const wchar_t* format, const std::wstring& a, const std::wstring& b);
void LogString3(int level, const wchar_t* format, const std::wstring& a, const std::wstring& b,
                const std::wstring& c);
void LogStringAndText(int level, const wchar_t* format, const std::wstring& a, const wchar_t* b);
