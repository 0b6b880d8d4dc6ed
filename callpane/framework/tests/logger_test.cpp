/*
 * Runs the file logger against the registry API and files in the current directory, then compares
 * the written text exactly. Some tests build a logger of their own, and others go through the
 * process-wide one behind CreateLogger and the Log helpers. That shared instance outlives a single
 * test, so those tests first store their own file paths and then call CreateLogger, which reads
 * the settings again. A manual clock fixes the time stamps.
 */
#include "callpane/framework/logger.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "registry/registry.h"
#include "text/wtext.h"
#include "win32/clock.h"
#include "win32/files.h"

namespace {

// The fixture deletes this whole tree before and after each test. It has to be the key the logger
// itself uses, or the defaults and write-back checks would look in the wrong place.
constexpr wchar_t kKey[] = L"Software\\CirrelaCorp\\CTI";
// 2026-03-07 14:05:09 UTC.
constexpr int64_t kAfternoonMs = 1772892309000;

// A file that cannot be opened reads as an empty text, so a comparison with an empty string also
// holds for a file that was never created.
std::wstring ReadFile(const std::wstring& path) {
  std::ifstream in(platform::WideToUtf8(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return platform::Utf8ToWide(text.str());
}

// Returns false for a missing key, a missing value, a value too large for a DWORD or one of
// another type. The caller's variable is meaningful only after true.
bool ReadDword(const wchar_t* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = sizeof *value;
  const bool ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD;
  RegCloseKey(key);
  return ok;
}

// Creates the key when it is absent, so it also works right after SetUp has deleted it. A failed
// ASSERT leaves this helper only, not the calling test.
void WriteDword(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

std::wstring ReadPath(const wchar_t* name) {
  std::wstring text;
  platform::registry::ReadString(HKEY_CURRENT_USER, kKey, name, &text);
  return text;
}

// Number of descriptors of this process open on the file.
int OpenDescriptors(const std::wstring& path) {
  const std::string target = platform::WideToUtf8(path);
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  // Each descriptor appears as a symbolic link to its open file. The entries "." and ".." are not
  // links, so readlink fails on them and they are skipped. The match is on the full text, so the
  // path passed in must be absolute.
  while (dirent* entry = readdir(dir)) {
    char link[4096];
    const std::string fd_path = std::string("/proc/self/fd/") + entry->d_name;
    // readlink does not terminate its result, so one byte is held back for the zero added below.
    const ssize_t n = readlink(fd_path.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = 0;
    count += target == link;
  }
  closedir(dir);
  return count;
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    platform::InstallClock(&clock_);
    cwd_ = platform::CurrentDirectory();
    // Naming the files after the running test keeps tests apart, and deleting leftovers keeps the
    // exact comparisons independent of earlier runs.
    const std::wstring name = platform::Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    cti_file_ = cwd_ + L"/" + name + L"_cti.log";
    pb_file_ = cwd_ + L"/" + name + L"_pb.log";
    unlink(platform::WideToUtf8(cti_file_).c_str());
    unlink(platform::WideToUtf8(pb_file_).c_str());
  }
  void TearDown() override {
    platform::InstallClock(nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  }
  // Points the settings at this test's own files.
  void UseOwnFiles() {
    // Must be called before a logger is built or CreateLogger is called, because that is when the
    // paths are read. Without it the logger would write to the default files, which tests would
    // then share.
    ASSERT_EQ(platform::registry::WriteString(HKEY_CURRENT_USER, kKey, L"CtiConnectorLogFile", cti_file_),
              ERROR_SUCCESS);
    ASSERT_EQ(platform::registry::WriteString(HKEY_CURRENT_USER, kKey, L"PageBridgeLogFile", pb_file_),
              ERROR_SUCCESS);
  }

  platform::ManualClock clock_{kAfternoonMs};
  std::wstring cwd_;
  std::wstring cti_file_;
  std::wstring pb_file_;
};

// Leaves out UseOwnFiles on purpose, as the key has to be absent. A logger of one kind still fills
// in both paths and the level.
TEST_F(LoggerTest, NoKeyGivesDefaultsAndWritesThemBack) {
  CCTILogger logger(kCtiConnectorLog);
  EXPECT_EQ(logger.GetLevel(), 1);
  EXPECT_EQ(logger.GetLogFilePath(true), cwd_ + L"/cti_connector.log");
  EXPECT_EQ(logger.GetLogFilePath(false), cwd_ + L"/page_bridge.log");
  DWORD level = 0;
  ASSERT_TRUE(ReadDword(L"LogLevel", &level));
  EXPECT_EQ(level, 1u);
  EXPECT_EQ(ReadPath(L"CtiConnectorLogFile"), cwd_ + L"/cti_connector.log");
  EXPECT_EQ(ReadPath(L"PageBridgeLogFile"), cwd_ + L"/page_bridge.log");
}

TEST_F(LoggerTest, StoredLevelIsTakenOnlyInRange) {
  UseOwnFiles();
  struct Case {
    DWORD stored;
    int level;
  };
  // A stored value outside 1 to 3 falls back to the default 1: a stored 4 gives 1, not 3.
  // SetLogLevel differs, as it moves a request to the nearest limit.
  for (const Case& c : {Case{0, 1}, Case{4, 1}, Case{3, 3}, Case{2, 2}}) {
    WriteDword(L"LogLevel", c.stored);
    CCTILogger logger(kCtiConnectorLog);
    EXPECT_EQ(logger.GetLevel(), c.level) << c.stored;
    DWORD after = 0;
    ASSERT_TRUE(ReadDword(L"LogLevel", &after));
    EXPECT_EQ(after, c.stored) << "an out-of-range value is not rewritten";
  }
}

TEST_F(LoggerTest, PathLongerThanTheBufferCountsAsMissing) {
  UseOwnFiles();
  // The 300 letters alone exceed the path buffer. The value is then replaced by the default path
  // as a whole, not cut, and the other setting is unaffected.
  const std::wstring long_path = cwd_ + L"/" + std::wstring(300, L'x') + L".log";
  platform::registry::WriteString(HKEY_CURRENT_USER, kKey, L"PageBridgeLogFile", long_path);
  CCTILogger logger(kPageBridgeLog);
  EXPECT_EQ(logger.GetLogFilePath(false), cwd_ + L"/page_bridge.log");
  EXPECT_EQ(logger.GetLogFilePath(true), cti_file_);
}

TEST_F(LoggerTest, LineFormat) {
  UseOwnFiles();
  WriteDword(L"LogLevel", 2);
  CCTILogger logger(kCtiConnectorLog);
  logger.Log(1, L"Call ID %s on line %d.", L"c-1", 2);
  // Midnight and noon are the two hours where a 12-hour clock goes wrong easily: hour 0 has to
  // print as 12 AM and hour 12 as 12 PM, while 14 prints as 02 PM.
  clock_.SetUtcMs(1772841600000);  // 2026-03-07 00:00:00
  logger.Log(2, L"midnight");
  clock_.SetUtcMs(1772884800000 + 59000);  // 12:00:59
  logger.Log(2, L"noon  \r\n");
  logger.Log(3, L"detail is above the level");
  EXPECT_EQ(ReadFile(cti_file_),
            L"03/07/2026 02:05:09 PM: Call ID c-1 on line 2.\n"
            L"03/07/2026 12:00:00 AM: midnight\n"
            L"03/07/2026 12:00:59 PM: noon\n");
  EXPECT_EQ(ReadFile(pb_file_), L"");  // the CTI connector logger writes its own file only
}

TEST_F(LoggerTest, LocalTimeOfTheClock) {
  UseOwnFiles();
  // The offset is in minutes. 14:05:09 plus 11 hours is 25:05:09, so the date has to move on along
  // with the hour.
  platform::ManualClock east(kAfternoonMs, 11 * 60);  // 01:05:09 the next day
  platform::InstallClock(&east);
  CCTILogger logger(kPageBridgeLog);
  logger.Log(1, L"x");
  // The second clock is a local variable, so the fixture's clock is put back while it still
  // exists.
  platform::InstallClock(&clock_);
  EXPECT_EQ(ReadFile(pb_file_), L"03/08/2026 01:05:09 AM: x\n");
}

TEST_F(LoggerTest, LongMessagesAreCutAndTrailingBlanksDropped) {
  UseOwnFiles();
  CCTILogger logger(kCtiConnectorLog);
  const std::wstring long_text(3000, L'a');
  logger.Log(1, L"%s", long_text.c_str());
  logger.Log(1, L"%s", L"ends in blanks \t \n\n");
  // The message is trimmed before the time stamp is put in front. A blank message therefore still
  // gives a line, and the blank after the stamp's colon remains. The limit of 2048 characters
  // likewise applies to the message alone.
  logger.Log(1, L"   ");
  const std::wstring prefix = L"03/07/2026 02:05:09 PM: ";
  EXPECT_EQ(ReadFile(cti_file_), prefix + std::wstring(2048, L'a') + L"\n" + prefix + L"ends in blanks\n" +
                                     prefix + L"\n");
}

TEST_F(LoggerTest, TextIsWrittenAsUtf8) {
  UseOwnFiles();
  CCTILogger logger(kCtiConnectorLog);
  logger.Log(1, L"%s", L"M\u00fcller \u260e");
  // Reads raw bytes, because ReadFile would decode them and hide a wrong encoding.
  std::ifstream in(platform::WideToUtf8(cti_file_), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("M\xc3\xbcller \xe2\x98\x8e"), std::string::npos);
}

TEST_F(LoggerTest, LevelOutsideTheRangeIsBroughtIntoIt) {
  UseOwnFiles();
  CreateLogger(kCtiConnectorLog);
  struct Case {
    int requested;
    int level;
  };
  // Requests are limited to 1 to 3, and the limited value is what gets stored: 5 becomes 3, and
  // both 0 and -2 become 1.
  for (const Case& c : {Case{5, 3}, Case{0, 1}, Case{-2, 1}, Case{2, 2}}) {
    SetLogLevel(c.requested);
    EXPECT_EQ(GetLogger()->GetLevel(), c.level) << c.requested;
    DWORD stored = 0;
    ASSERT_TRUE(ReadDword(L"LogLevel", &stored));
    EXPECT_EQ(stored, static_cast<DWORD>(c.level));
  }
  // The log still takes errors after a request for level 0, and details after 5.
  SetLogLevel(0);
  LogString(1, L"error %s", L"kept");
  SetLogLevel(5);
  LogString(3, L"detail %s", L"kept");
  // The confirmation is logged after the change and is visible from level 2 up. Going to 3 or 2
  // leaves a line, while going to 1 leaves none, so the requests for 0 and -2 do not appear.
  EXPECT_EQ(ReadFile(cti_file_),
            L"03/07/2026 02:05:09 PM: Log level set to 3.\n"  // 5, then 0 and -2 (level 1), then 2
            L"03/07/2026 02:05:09 PM: Log level set to 2.\n"
            L"03/07/2026 02:05:09 PM: error kept\n"
            L"03/07/2026 02:05:09 PM: Log level set to 3.\n"
            L"03/07/2026 02:05:09 PM: detail kept\n");
  // A new logger reads the stored level back.
  EXPECT_EQ(CCTILogger(kCtiConnectorLog).GetLevel(), 3);
}

TEST_F(LoggerTest, SetLogFilesOfTheOtherKindKeepsTheOpenFile) {
  UseOwnFiles();
  CreateLogger(kCtiConnectorLog);
  // Writing a line first makes sure the file is open, so the descriptor counts below have
  // something to measure.
  LogString(1, L"first", L"");
  const std::wstring new_pb = cwd_ + L"/other_pb.log";
  // The page bridge path comes first. A connector logger stores it but has no such file open, so
  // its own descriptor stays and is not opened twice.
  SetLogFiles(new_pb, cti_file_);
  EXPECT_EQ(ReadPath(L"PageBridgeLogFile"), new_pb);
  EXPECT_EQ(OpenDescriptors(cti_file_), 1);
  LogString(1, L"second", L"");
  EXPECT_EQ(ReadFile(cti_file_), L"03/07/2026 02:05:09 PM: first\n03/07/2026 02:05:09 PM: second\n");

  const std::wstring new_cti = cwd_ + L"/other_cti.log";
  unlink(platform::WideToUtf8(new_cti).c_str());
  SetLogFiles(new_pb, new_cti);
  EXPECT_EQ(ReadPath(L"CtiConnectorLogFile"), new_cti);
  // Changing the logger's own path closes the old file at once, without waiting for the next line.
  EXPECT_EQ(OpenDescriptors(cti_file_), 0);
  LogString(1, L"third", L"");
  EXPECT_EQ(ReadFile(new_cti), L"03/07/2026 02:05:09 PM: third\n");
}

TEST_F(LoggerTest, SetLogFilesWithoutPathsKeepsThem) {
  UseOwnFiles();
  CreateLogger(kCtiConnectorLog);
  // Blank paths mean "keep the current one", both in the logger and in the registry.
  SetLogFiles(L"", L"");
  EXPECT_EQ(GetLogger()->GetLogFilePath(true), cti_file_);
  EXPECT_EQ(GetLogger()->GetLogFilePath(false), pb_file_);
  EXPECT_EQ(ReadPath(L"CtiConnectorLogFile"), cti_file_);
  EXPECT_EQ(ReadPath(L"PageBridgeLogFile"), pb_file_);
}

TEST_F(LoggerTest, CreatingTheLoggerAgainKeepsOneInstanceAndOneFile) {
  UseOwnFiles();
  CreateLogger(kCtiConnectorLog);
  CCTILogger* first = GetLogger();
  LogString(1, L"one", L"");
  EXPECT_EQ(OpenDescriptors(cti_file_), 1);
  // Changes the setting behind the logger's back; only the second CreateLogger makes it take
  // effect.
  WriteDword(L"LogLevel", 3);
  CreateLogger(kCtiConnectorLog);
  EXPECT_EQ(GetLogger(), first);
  EXPECT_EQ(GetLogger()->GetLevel(), 3);  // settings read again
  LogString(3, L"two", L"");
  EXPECT_EQ(OpenDescriptors(cti_file_), 1);
  EXPECT_EQ(ReadFile(cti_file_), L"03/07/2026 02:05:09 PM: one\n03/07/2026 02:05:09 PM: two\n");
}

TEST_F(LoggerTest, HelpersPassFourTextsThatAreNeverFormats) {
  UseOwnFiles();
  CreateLogger(kCtiConnectorLog);
  // The helpers always supply four texts, so a format with four %s is valid for each. Missing
  // texts and null come out blank, and a text such as "%s%d%n" is inserted literally, never
  // interpreted.
  WriteLog(1, L"[%s|%s|%s|%s]", L"a", nullptr, L"c", L"d");
  LogString(1, L"[%s|%s|%s|%s]", L"%s%d%n");
  LogString2(1, L"[%s|%s|%s|%s]", L"a", L"b");
  LogString3(1, L"[%s|%s|%s|%s]", L"a", L"b", L"c");
  LogStringAndText(1, L"[%s|%s|%s|%s]", L"a", L"b");
  const std::wstring p = L"03/07/2026 02:05:09 PM: ";
  EXPECT_EQ(ReadFile(cti_file_), p + L"[a||c|d]\n" + p + L"[%s%d%n|||]\n" + p + L"[a|b||]\n" + p + L"[a|b|c|]\n" +
                                     p + L"[a|b||]\n");
}

TEST_F(LoggerTest, UnwritableFileLosesTheLineAndTheNextLineTriesAgain) {
  const std::wstring folder = cwd_ + L"/later";
  const std::wstring path = folder + L"/cti.log";
  platform::registry::WriteString(HKEY_CURRENT_USER, kKey, L"CtiConnectorLogFile", path);
  CCTILogger logger(kCtiConnectorLog);
  // The folder is absent, so the open fails and this line is dropped rather than held back for
  // later. The failure is not remembered either: the next call opens the file again.
  logger.Log(1, L"lost");
  ASSERT_TRUE(platform::CreateDirectories(folder));
  logger.Log(1, L"written");
  EXPECT_EQ(ReadFile(path), L"03/07/2026 02:05:09 PM: written\n");
}

}  // namespace
