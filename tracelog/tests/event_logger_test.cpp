/*
 * Checks log records and CEventLogger, mostly against real files whose names and contents are
 * compared byte for byte. The fixture installs a clock that stands at 3 February 2007, 9:05:07
 * local time until a test moves it, so expected names and time stamps can be plain literals. Tests
 * with a folder of their own have it removed first, because a file left by an earlier run would
 * change the name of the next one. The last test parses the file back to prove that concurrent
 * entries stay whole.
 */
#include "tracelog/event_logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <thread>

#include "text/wtext.h"
#include "tracelog/log_record.h"
#include "tracelog/tests/test_support.h"
#include "win32/files.h"

namespace {

using tracelog_test::ClockTest;
using tracelog_test::FilesIn;
using tracelog_test::ReadFile;
using tracelog_test::TestFolder;
using tracelog_test::UtcMs;

// The user text stays empty here; a test that needs one sets it on the result.
CLogRecord Record(LogEventType type, const std::string& source, const std::string& description,
                  const std::string& data) {
  CLogRecord record;
  record.SetType(type);
  record.source = source;
  record.description = description;
  record.data = data;
  return record;
}

TEST(LogRecord, TypeWords) {
  CLogRecord record;
  // Starts at log_error, not at the first table entry, so that a failed lookup that wrote a
  // default would show.
  LogEventType type = log_error;
  EXPECT_FALSE(record.GetType(&type)) << "no type word yet";
  EXPECT_EQ(type, log_error) << "left as it was";
  EXPECT_EQ(record.type_word, "");

  const struct {
    LogEventType type;
    const char* word;
  } words[] = {{log_information, "Information"}, {log_warning, "Warning"}, {log_error, "Error"}};
  for (const auto& w : words) {
    record.SetType(w.type);
    EXPECT_EQ(record.type_word, w.word);
    ASSERT_TRUE(record.GetType(&type));
    EXPECT_EQ(type, w.type);
  }
  // The loop above ended with log_error, so "Error" is the word that both invalid values must
  // leave in place.
  record.SetType(static_cast<LogEventType>(7));
  record.SetType(static_cast<LogEventType>(-1));
  EXPECT_EQ(record.type_word, "Error") << "values outside the enumeration are ignored";

  for (const char* word : {"warning", "WARNING", "wArNiNg"}) {
    record.type_word = word;
    ASSERT_TRUE(record.GetType(&type)) << word;
    EXPECT_EQ(type, log_warning);
  }
  // The whole word has to match: a known word with one more letter names no type.
  record.type_word = "Warnings";
  EXPECT_FALSE(record.GetType(&type));
}

using EventLoggerTest = ClockTest;

// Each case fixes a UTC instant and a zone offset. For example, 28 February 2007 23:30:10 plus 120
// minutes is 1 March 1:30:10, and 1 January 2008 3:04:05 minus 300 minutes is 31 December 2007
// 22:04:05. Numbers carry no leading zeros, and an empty prefix still leaves the first underscore.
TEST_F(EventLoggerTest, FileNamesAndTimeStampsFollowLocalTime) {
  struct Case {
    int64_t utc_ms;
    int offset_minutes;
    const char* prefix;
    const char* file_name;
    const char* time_stamp;
  };
  const Case cases[] = {
      {UtcMs(2007, 2, 3, 9, 5, 7), 0, "CirrelaDemo", "CirrelaDemo_2_3_2007_9_5_7.log", "2/3/2007  9:5:7"},
      {UtcMs(2026, 12, 31, 23, 59, 59), 0, "KS", "KS_12_31_2026_23_59_59.log", "12/31/2026  23:59:59"},
      {UtcMs(2000, 1, 1, 0, 0, 0), 0, "", "_1_1_2000_0_0_0.log", "1/1/2000  0:0:0"},
      // Local time, not UTC: two hours east crosses midnight and the month.
      {UtcMs(2007, 2, 28, 23, 30, 10), 120, "Edge", "Edge_3_1_2007_1_30_10.log", "3/1/2007  1:30:10"},
      // West of UTC, back into the previous year.
      {UtcMs(2008, 1, 1, 3, 4, 5), -300, "W", "W_12_31_2007_22_4_5.log", "12/31/2007  22:4:5"},
  };
  const std::string folder = TestFolder();
  for (const Case& c : cases) {
    // The clock has to be in place before CreateNewLog, which takes the file name from the current
    // time.
    UseClock(c.utc_ms, c.offset_minutes);
    CEventLogger logger;
    ASSERT_TRUE(logger.SetFolder(folder));
    logger.SetPrefix(c.prefix);
    ASSERT_TRUE(logger.CreateNewLog()) << c.file_name;
    EXPECT_EQ(logger.FilePath(), folder + "/" + c.file_name);
    logger.WriteEvent(Record(log_information, "src", "desc", "data"));
    // The logger is still alive when the file is read, so an entry must have reached the file by
    // the time WriteEvent returns.
    EXPECT_EQ(ReadFile(folder + "/" + c.file_name), std::string(c.time_stamp) + "\tInformation\tsrc\tdesc\ndata\n\n");
  }
}

TEST_F(EventLoggerTest, EmptyFolderIsTheCurrentDirectory) {
  const std::string cwd = platform::WideToUtf8(platform::CurrentDirectory());
  CEventLogger logger;
  logger.SetPrefix("CirrelaDemo");
  ASSERT_TRUE(logger.CreateNewLog());
  EXPECT_EQ(logger.FilePath(), cwd + "/CirrelaDemo_2_3_2007_9_5_7.log");
  // Starting the file replaced the empty folder by the full path of the current directory.
  EXPECT_EQ(logger.Folder(), cwd);
  EXPECT_TRUE(std::filesystem::exists(cwd + "/CirrelaDemo_2_3_2007_9_5_7.log"));
  EXPECT_EQ(ReadFile(logger.FilePath()), "") << "the file starts empty";
  // This file lies outside any test folder, so it is removed by hand; left behind, it would push
  // the next run to a name ending in "_2".
  std::filesystem::remove(logger.FilePath());
}

TEST_F(EventLoggerTest, EntriesAreAppendedInTheirFormat) {
  const std::string folder = TestFolder();
  CEventLogger logger;
  logger.SetFolder(folder + "/");  // a trailing separator is not doubled
  ASSERT_TRUE(logger.CreateNewLog());
  EXPECT_EQ(logger.FilePath(), folder + "/KS_2_3_2007_9_5_7.log");

  CLogRecord warning = Record(log_warning, "S", "D", "X");
  warning.user = "agent42";  // never written
  logger.WriteEvent(warning);
  // 61 seconds turn 9:5:7 into 9:6:8. Later entries carry the new time while the file keeps the
  // name from its start.
  clock().Advance(61 * 1000);
  logger.WriteEvent(Record(log_error, "CKSConnection", "Send", "<KestrovaDocument/>"));
  // With type, source and description empty, their three tabs remain, so the columns keep their
  // places.
  CLogRecord untyped;
  untyped.data = "only data";
  logger.WriteEvent(untyped);

  EXPECT_EQ(ReadFile(logger.FilePath()),
            "2/3/2007  9:5:7\tWarning\tS\tD\nX\n\n"
            "2/3/2007  9:6:8\tError\tCKSConnection\tSend\n<KestrovaDocument/>\n\n"
            "2/3/2007  9:6:8\t\t\t\nonly data\n\n");
}

// Both lengths exceed 65535 bytes, so a fixed buffer of that size or a 16-bit length would cut the
// texts.
TEST_F(EventLoggerTest, TextsOfAnyLengthAreWrittenWhole) {
  const std::string folder = TestFolder();
  CEventLogger logger;
  logger.SetFolder(folder);
  ASSERT_TRUE(logger.CreateNewLog());
  const std::string data(200000, 'd');
  const std::string description(70000, 'e');
  logger.WriteEvent(Record(log_information, "s", description, data));
  EXPECT_EQ(ReadFile(logger.FilePath()), "2/3/2007  9:5:7\tInformation\ts\t" + description + "\n" + data + "\n\n");
}

TEST_F(EventLoggerTest, FolderIsCreatedWithItsParents) {
  // Two levels are missing below the test folder, which does not exist yet either.
  const std::string folder = TestFolder() + "/Kestrova/Kestrova Linkspan";
  CEventLogger logger;
  logger.SetFolder(folder);
  logger.SetPrefix("CirrelaDemo");
  ASSERT_TRUE(logger.CreateNewLog());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"CirrelaDemo_2_3_2007_9_5_7.log"});

  // An existing folder is used as it is.
  CEventLogger again;
  again.SetFolder(folder);
  // One second later the second logger gets a name ending in 9_5_8, so the two files differ by
  // time and not by a copy number.
  clock().Advance(1000);
  ASSERT_TRUE(again.CreateNewLog());
  EXPECT_EQ(FilesIn(folder).size(), 2u);
}

TEST_F(EventLoggerTest, FolderThatCannotBeCreatedStartsNoFile) {
  const std::string base = TestFolder();
  std::filesystem::create_directories(base);
  { std::ofstream(base + "/plain-file") << "not a folder"; }
  CEventLogger logger;
  // A plain file stands where a parent folder is needed, so creating the folder must fail.
  logger.SetFolder(base + "/plain-file/logs");
  EXPECT_FALSE(logger.CreateNewLog());
  // Writing stays enabled after the failure; it is the empty file path that makes the next entry
  // disappear.
  EXPECT_TRUE(logger.Enabled());
  EXPECT_EQ(logger.FilePath(), "");
  logger.WriteEvent(Record(log_error, "s", "d", "dropped"));  // dropped, nothing else happens
  EXPECT_EQ(ReadFile(base + "/plain-file"), "not a folder");

  // A later start in a usable folder works.
  logger.SetFolder(base + "/logs");
  ASSERT_TRUE(logger.CreateNewLog());
  logger.WriteEvent(Record(log_error, "s", "d", "kept"));
  EXPECT_EQ(ReadFile(logger.FilePath()), "2/3/2007  9:5:7\tError\ts\td\nkept\n\n");
}

TEST_F(EventLoggerTest, StoppedAndRestartedLogging) {
  const std::string folder = TestFolder();
  CEventLogger logger;
  EXPECT_FALSE(logger.Enabled());
  logger.SetFolder(folder);
  logger.WriteEvent(Record(log_information, "s", "d", "before the file"));
  // StartLogging sets the state but starts no file, so the entry that follows is dropped as well.
  logger.StartLogging();
  logger.WriteEvent(Record(log_information, "s", "d", "enabled, still no file"));
  EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is created before CreateNewLog";

  ASSERT_TRUE(logger.CreateNewLog());
  logger.WriteEvent(Record(log_information, "s", "d", "one"));
  logger.StopLogging();
  EXPECT_FALSE(logger.Enabled());
  logger.WriteEvent(Record(log_information, "s", "d", "while stopped"));
  // Resuming keeps the current file, whereas CreateNewLog would begin another one.
  logger.StartLogging();
  logger.WriteEvent(Record(log_information, "s", "d", "two"));

  EXPECT_EQ(FilesIn(folder).size(), 1u) << "the same file goes on";
  EXPECT_EQ(ReadFile(logger.FilePath()),
            "2/3/2007  9:5:7\tInformation\ts\td\none\n\n"
            "2/3/2007  9:5:7\tInformation\ts\td\ntwo\n\n");
}

// Both loggers see the same second and prefix, so their first choice of name is identical and the
// later one has to move on to "_2".
TEST_F(EventLoggerTest, SecondFileOfTheSameSecondGetsItsOwnName) {
  const std::string folder = TestFolder();
  CEventLogger first, second;
  for (CEventLogger* logger : {&first, &second}) {
    logger->SetFolder(folder);
    logger->SetPrefix("CirrelaDemo");
  }
  ASSERT_TRUE(first.CreateNewLog());
  first.WriteEvent(Record(log_information, "first", "d", "kept"));
  ASSERT_TRUE(second.CreateNewLog());
  second.WriteEvent(Record(log_information, "second", "d", "own file"));

  EXPECT_EQ(first.FilePath(), folder + "/CirrelaDemo_2_3_2007_9_5_7.log");
  EXPECT_EQ(second.FilePath(), folder + "/CirrelaDemo_2_3_2007_9_5_7_2.log");
  EXPECT_EQ(ReadFile(first.FilePath()), "2/3/2007  9:5:7\tInformation\tfirst\td\nkept\n\n");
  EXPECT_EQ(ReadFile(second.FilePath()), "2/3/2007  9:5:7\tInformation\tsecond\td\nown file\n\n");

  // The same logger restarted within the second: a third file, the earlier
  // ones untouched.
  ASSERT_TRUE(first.CreateNewLog());
  // The number follows from the names already taken in the folder, not from a count in the logger:
  // this is the first logger's second file, yet it gets 3 because the plain name and "_2" exist.
  EXPECT_EQ(first.FilePath(), folder + "/CirrelaDemo_2_3_2007_9_5_7_3.log");
  first.WriteEvent(Record(log_information, "first", "d", "third"));
  EXPECT_EQ(ReadFile(folder + "/CirrelaDemo_2_3_2007_9_5_7.log"), "2/3/2007  9:5:7\tInformation\tfirst\td\nkept\n\n");
  EXPECT_EQ(FilesIn(folder).size(), 3u);
}

// The existing file was not made by any logger here, so the name check has to look at the disk.
TEST_F(EventLoggerTest, ExistingFileIsNeverTruncated) {
  const std::string folder = TestFolder();
  std::filesystem::create_directories(folder);
  { std::ofstream(folder + "/KS_2_3_2007_9_5_7.log") << "from an earlier run\n"; }
  CEventLogger logger;
  logger.SetFolder(folder);
  ASSERT_TRUE(logger.CreateNewLog());
  EXPECT_EQ(logger.FilePath(), folder + "/KS_2_3_2007_9_5_7_2.log");
  EXPECT_EQ(ReadFile(folder + "/KS_2_3_2007_9_5_7.log"), "from an earlier run\n");
}

// 1023 bytes are accepted and 1024 refused; a refusal keeps the previous folder in full.
TEST_F(EventLoggerTest, FolderLengthLimit) {
  CEventLogger logger;
  const std::string longest(CEventLogger::kMaxFolder, 'a');
  EXPECT_TRUE(logger.SetFolder(longest));
  EXPECT_EQ(logger.Folder(), longest);
  EXPECT_FALSE(logger.SetFolder(longest + "b")) << "rejected, not cut";
  EXPECT_EQ(logger.Folder(), longest);
  // Bytes of the ANSI code page: 512 two-byte characters are 1024 bytes.
  std::string wide_chars;
  for (int i = 0; i < 512; ++i) wide_chars += "\xC3\xA9";
  EXPECT_FALSE(logger.SetFolder(wide_chars));
}

// Entries of several threads never interleave.
TEST_F(EventLoggerTest, ConcurrentWritersProduceWholeEntries) {
  constexpr int kThreads = 8;
  constexpr int kEntries = 150;
  const std::string folder = TestFolder();
  CEventLogger logger;
  logger.SetFolder(folder);
  ASSERT_TRUE(logger.CreateNewLog());

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kEntries; ++i) {
        const std::string tag = std::to_string(t) + ":" + std::to_string(i);
        // Long data, so that a torn write would show.
        logger.WriteEvent(
            Record(log_warning, "thread" + std::to_string(t), tag, tag + std::string(1000 + 37 * i, 'x') + tag));
      }
    });
  }
  // The file is read only after all writers have finished; otherwise the last entry might still be
  // incomplete.
  for (auto& thread : threads) thread.join();

  const std::string text = ReadFile(logger.FilePath());
  std::set<std::string> seen;
  size_t pos = 0;
  while (pos < text.size()) {
    // Splitting at blank lines works because neither the tags nor the filler contain a newline.
    const size_t end = text.find("\n\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string entry = text.substr(pos, end - pos);
    pos = end + 2;
    const size_t line_end = entry.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    const std::string head = entry.substr(0, line_end);
    const std::string data = entry.substr(line_end + 1);
    // The description is the last field of the heading, so the tag begins after the last tab.
    const size_t tag_start = head.rfind('\t') + 1;
    const std::string tag = head.substr(tag_start);
    // The entry number taken from the tag gives the filler length to expect: 17 means 1000 + 37 *
    // 17 = 1629 characters.
    const int i = std::stoi(tag.substr(tag.find(':') + 1));
    EXPECT_EQ(head, "2/3/2007  9:5:7\tWarning\tthread" + tag.substr(0, tag.find(':')) + "\t" + tag);
    EXPECT_EQ(data, tag + std::string(1000 + 37 * i, 'x') + tag);
    EXPECT_TRUE(seen.insert(tag).second) << "twice: " << tag;
  }
  // The set rejects duplicates above, and its size of 8 * 150 = 1200 shows that no entry was lost.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEntries));
}

}  // namespace
