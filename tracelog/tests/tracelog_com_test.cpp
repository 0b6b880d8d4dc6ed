// TraceLog as a client sees it: classes created by ProgID, used through
// their interfaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "com/creation.h"
#include "com/support.h"
#include "registry/registry.h"
#include "text/wtext.h"
#include "tracelog/tests/test_support.h"
#include "tracelog/tracelog.h"
#include "win32/files.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;
using tracelog_test::ClockTest;
using tracelog_test::FilesIn;
using tracelog_test::ReadFile;
using tracelog_test::TestFolder;

// Uses EXPECT_EQ because the ASSERT macros need a function returning void; after a failed creation
// the test goes on with the pointer as it is.
ComPtr<IQVLogData> NewLogData() {
  ComPtr<IQVLogData> data;
  EXPECT_EQ(data.CreateInstance(TRACELOG_PROGID_QVLOGDATA), S_OK);
  return data;
}

ComPtr<IQVLogger> NewLogger() {
  ComPtr<IQVLogger> logger;
  EXPECT_EQ(logger.CreateInstance(TRACELOG_PROGID_QVLOGGER), S_OK);
  return logger;
}

// The temporary BStr objects live until the end of each statement, so the strings stay valid
// during the setter call.
ComPtr<IQVLogData> Event(LogEventType type, const wchar_t* source, const wchar_t* description, const wchar_t* data) {
  ComPtr<IQVLogData> event = NewLogData();
  EXPECT_EQ(event->put_LogEventType(type), S_OK);
  EXPECT_EQ(event->put_Source(BStr(source).Get()), S_OK);
  EXPECT_EQ(event->put_Description(BStr(description).Get()), S_OK);
  EXPECT_EQ(event->put_Data(BStr(data).Get()), S_OK);
  return event;
}

// COM lets a null BSTR stand for empty text, but these getters are held to a stricter rule: even
// an empty property must return an allocated string.
std::wstring Text(HRESULT (IQVLogData::*getter)(BSTR*), IQVLogData* data) {
  BStr text;
  EXPECT_EQ((data->*getter)(&text), S_OK);
  EXPECT_FALSE(text.IsNull());
  return text.Text();
}

// Relies on the classes being registered before the test runs. The versioned and the plain ProgID
// must both lead to the same class ID.
TEST(TraceLogRegistration, ClassesByProgIdWithApartmentThreading) {
  const struct {
    const wchar_t* progid;
    CLSID clsid;
  } classes[] = {{L"TraceLog.QVLogData", CLSID_QVLogData},
                 {L"TraceLog.QVLogData.1", CLSID_QVLogData},
                 {L"TraceLog.QVLogger", CLSID_QVLogger},
                 {L"TraceLog.QVLogger.1", CLSID_QVLogger}};
  for (const auto& c : classes) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK) << c.progid;
    EXPECT_EQ(clsid, c.clsid) << c.progid;
    std::wstring model;
    ASSERT_TRUE(platform::registry::ReadString(
        HKEY_CLASSES_ROOT, L"CLSID\\" + GuidToString(clsid) + L"\\InprocServer32", L"ThreadingModel", &model));
    EXPECT_EQ(model, L"Apartment");
  }
  std::wstring text;
  // CurVer links the plain ProgID to the versioned one that it currently stands for.
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"TraceLog.QVLogger\\CurVer", L"", &text));
  EXPECT_EQ(text, L"TraceLog.QVLogger.1");
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT,
                                             L"TypeLib\\" + GuidToString(LIBID_TRACELOGLib) + L"\\1.0", L"", &text));
  EXPECT_EQ(text, L"Quaventa Logging Utility Version 1.0");

  ComPtr<IQVLogger> logger;
  ASSERT_EQ(logger.CreateInstance(CLSID_QVLogger), S_OK);
  // The logger object does not offer the record interface, so converting the pointer leaves it
  // empty.
  ComPtr<IQVLogData> not_a_record(logger);
  EXPECT_FALSE(not_a_record);
}

TEST(TraceLogData, TextPropertiesKeepTheirText) {
  ComPtr<IQVLogData> data = NewLogData();
  using Getter = HRESULT (IQVLogData::*)(BSTR*);
  using Putter = HRESULT (IQVLogData::*)(BSTR);
  const struct {
    Getter get;
    Putter put;
  } properties[] = {{&IQVLogData::get_Source, &IQVLogData::put_Source},
                    {&IQVLogData::get_Description, &IQVLogData::put_Description},
                    {&IQVLogData::get_Data, &IQVLogData::put_Data},
                    {&IQVLogData::get_User, &IQVLogData::put_User}};
  for (const auto& p : properties) {
    EXPECT_EQ(Text(p.get, data.Get()), L"") << "starts empty";
    // The text is stored in the ANSI code page and converted back, so umlauts, Japanese characters
    // and an emoji that needs a surrogate pair in UTF-16 must all survive both conversions.
    EXPECT_EQ((data.Get()->*p.put)(BStr(L"Grüße, 日本 \U0001F600").Get()), S_OK);
    EXPECT_EQ(Text(p.get, data.Get()), L"Grüße, 日本 \U0001F600");
    // Null is stored while the property still holds text, so the empty result proves that the old
    // text was cleared.
    EXPECT_EQ((data.Get()->*p.put)(nullptr), S_OK);
    EXPECT_EQ(Text(p.get, data.Get()), L"") << "a null BSTR stores the empty text";
    EXPECT_EQ((data.Get()->*p.get)(nullptr), E_POINTER);
  }
}

TEST(TraceLogData, EventType) {
  ComPtr<IQVLogData> data = NewLogData();
  // 42 lies outside the enumeration, so any value written by the getter would be noticed.
  LogEventType type = static_cast<LogEventType>(42);
  EXPECT_EQ(data->get_LogEventType(&type), S_OK);
  EXPECT_EQ(type, 42) << "a fresh object leaves the caller's value unchanged";
  EXPECT_EQ(data->get_LogEventType(nullptr), E_POINTER);

  // The order matters: log_information comes last and is the type that the invalid 7 below must
  // leave in place.
  for (LogEventType t : {log_warning, log_error, log_information}) {
    EXPECT_EQ(data->put_LogEventType(t), S_OK);
    EXPECT_EQ(data->get_LogEventType(&type), S_OK);
    EXPECT_EQ(type, t);
  }
  EXPECT_EQ(data->put_LogEventType(static_cast<LogEventType>(7)), S_OK);
  EXPECT_EQ(data->get_LogEventType(&type), S_OK);
  EXPECT_EQ(type, log_information) << "7 leaves the previous type";
}

using TraceLoggerTest = ClockTest;

TEST_F(TraceLoggerTest, NewLogInTheCurrentDirectoryAndItsEntries) {
  const std::string cwd = platform::WideToUtf8(platform::CurrentDirectory());
  ComPtr<IQVLogger> logger = NewLogger();
  // An empty folder text selects the current directory.
  ASSERT_EQ(logger->CreateNewLog(BStr(L"").Get(), BStr(L"CirrelaDemo").Get()), S_OK);
  const std::string path = cwd + "/CirrelaDemo_2_3_2007_9_5_7.log";
  ASSERT_TRUE(std::filesystem::exists(path));

  ComPtr<IQVLogData> warning = Event(log_warning, L"S", L"D", L"X");
  // The user is set here and missing from the expected file text below, since entries do not
  // include it.
  EXPECT_EQ(warning->put_User(BStr(L"agent").Get()), S_OK);
  EXPECT_EQ(logger->AddEvent(warning.Get()), S_OK);
  // A record whose type was never set: the type word stays empty.
  ComPtr<IQVLogData> untyped = NewLogData();
  EXPECT_EQ(untyped->put_Data(BStr(L"no type").Get()), S_OK);
  EXPECT_EQ(logger->AddEvent(untyped.Get()), S_OK);
  EXPECT_EQ(logger->AddEvent(Event(log_error, L"Quelle", L"Größe", L"Ünïcödé").Get()), S_OK);

  // The expected bytes are UTF-8. The literals are split after some escapes because a hex escape
  // takes in every hex digit that follows: without the break, the "e" after \x9F would become part
  // of the number.
  EXPECT_EQ(ReadFile(path),
            "2/3/2007  9:5:7\tWarning\tS\tD\nX\n\n"
            "2/3/2007  9:5:7\t\t\t\nno type\n\n"
            "2/3/2007  9:5:7\tError\tQuelle\tGr\xC3\xB6\xC3\x9F"
            "e\n\xC3\x9Cn\xC3\xAF"
            "c\xC3\xB6"
            "d\xC3\xA9\n\n");
  // The current directory is shared between runs, and a leftover file would change the next run's
  // file name.
  std::filesystem::remove(path);
}

TEST_F(TraceLoggerTest, PathAndPrefix) {
  const std::string folder = TestFolder();
  ComPtr<IQVLogger> logger = NewLogger();
  BStr path;
  EXPECT_EQ(logger->get_Path(&path), S_OK);
  EXPECT_EQ(path.Text(), L"") << "no folder at start";
  EXPECT_EQ(logger->put_Path(BStr(platform::Utf8ToWide(folder)).Get()), S_OK);
  EXPECT_EQ(logger->get_Path(&path), S_OK);
  EXPECT_EQ(path.Text(), platform::Utf8ToWide(folder));
  EXPECT_EQ(logger->get_Prefix(&path), E_NOTIMPL);

  // The null prefix replaces the logger's default "KS", so the file name starts with the
  // underscore.
  ASSERT_EQ(logger->CreateNewLog(BStr(platform::Utf8ToWide(folder)).Get(), nullptr), S_OK);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"_2_3_2007_9_5_7.log"}) << "a null prefix is the empty text";
}

TEST_F(TraceLoggerTest, ArgumentErrors) {
  ComPtr<IQVLogger> logger = NewLogger();
  EXPECT_EQ(logger->AddEvent(nullptr), E_POINTER);
  EXPECT_EQ(logger->get_Path(nullptr), E_POINTER);

  // 1024 one-byte characters are one more than the longest folder allowed, which is 1023 bytes.
  const std::wstring too_long(1024, L'a');
  EXPECT_EQ(logger->put_Path(BStr(too_long).Get()), E_INVALIDARG);
  // The folder is checked before the prefix is set or a file is started, so this call ends without
  // either.
  EXPECT_EQ(logger->CreateNewLog(BStr(too_long).Get(), BStr(L"P").Get()), E_INVALIDARG);
  BStr path;
  EXPECT_EQ(logger->get_Path(&path), S_OK);
  EXPECT_EQ(path.Text(), L"") << "a rejected folder leaves the folder as it was";
  EXPECT_EQ(logger->put_Path(BStr(std::wstring(1023, L'a')).Get()), S_OK);

  // Embedded NUL characters would cut the path short.
  const wchar_t with_nul[] = {L'a', 0, L'b'};
  // The view carries its length of 3, so the NUL and the "b" reach the BSTR; built from a plain C
  // string, it would end after "a".
  EXPECT_EQ(logger->put_Prefix(BStr(std::wstring_view(with_nul, 3)).Get()), E_INVALIDARG);
  EXPECT_EQ(logger->put_Path(BStr(std::wstring_view(with_nul, 3)).Get()), E_INVALIDARG);
}

// A folder path that runs through a plain file cannot be created. CreateNewLog reports this as
// E_FAIL, while later calls on the same logger still succeed.
TEST_F(TraceLoggerTest, LogThatCannotBeStartedIsReported) {
  const std::string base = TestFolder();
  std::filesystem::create_directories(base);
  { std::ofstream(base + "/file") << "x"; }
  ComPtr<IQVLogger> logger = NewLogger();
  EXPECT_EQ(logger->CreateNewLog(BStr(platform::Utf8ToWide(base + "/file/sub")).Get(), BStr(L"P").Get()), E_FAIL);
  // Callers that go on regardless lose nothing but the entries.
  EXPECT_EQ(logger->StartLogging(), S_OK);
  // S_OK does not mean that the entry was written: AddEvent returns it for dropped entries too.
  EXPECT_EQ(logger->AddEvent(Event(log_error, L"s", L"d", L"x").Get()), S_OK);
  EXPECT_EQ(FilesIn(base), std::vector<std::string>{"file"});
}

TEST_F(TraceLoggerTest, NothingIsWrittenBeforeTheFileOrWhileStopped) {
  const std::string folder = TestFolder();
  ComPtr<IQVLogger> logger = NewLogger();
  EXPECT_EQ(logger->put_Path(BStr(platform::Utf8ToWide(folder)).Get()), S_OK);
  // A fresh logger is not enabled and has no file, so setting the path alone neither creates the
  // folder nor keeps this entry for later.
  EXPECT_EQ(logger->AddEvent(Event(log_error, L"s", L"d", L"before").Get()), S_OK);
  EXPECT_FALSE(std::filesystem::exists(folder));

  ASSERT_EQ(logger->CreateNewLog(BStr(platform::Utf8ToWide(folder)).Get(), BStr(L"CirrelaDemo").Get()), S_OK);
  EXPECT_EQ(logger->StopLogging(), S_OK);
  EXPECT_EQ(logger->AddEvent(Event(log_error, L"s", L"d", L"stopped").Get()), S_OK);
  // The file exists from CreateNewLog on, so an empty text here means that the stopped logger
  // added nothing.
  EXPECT_EQ(ReadFile(folder + "/CirrelaDemo_2_3_2007_9_5_7.log"), "");
  EXPECT_EQ(logger->StartLogging(), S_OK);
  EXPECT_EQ(logger->AddEvent(Event(log_information, L"s", L"d", L"again").Get()), S_OK);
  // The entry added while stopped is not made up for after the restart.
  EXPECT_EQ(ReadFile(folder + "/CirrelaDemo_2_3_2007_9_5_7.log"), "2/3/2007  9:5:7\tInformation\ts\td\nagain\n\n");
}

// The two COM objects share no state, so the second can learn that the name is taken only from the
// folder. The first entry is written before the second logger starts, so a file that was reused or
// emptied would show.
TEST_F(TraceLoggerTest, TwoLoggersStartedInTheSameSecondKeepTheirFiles) {
  const std::string folder = TestFolder();
  const BStr wide_folder(platform::Utf8ToWide(folder));
  ComPtr<IQVLogger> first = NewLogger(), second = NewLogger();
  ASSERT_EQ(first->CreateNewLog(wide_folder.Get(), BStr(L"CirrelaDemo").Get()), S_OK);
  EXPECT_EQ(first->AddEvent(Event(log_information, L"first", L"d", L"1").Get()), S_OK);
  ASSERT_EQ(second->CreateNewLog(wide_folder.Get(), BStr(L"CirrelaDemo").Get()), S_OK);
  EXPECT_EQ(second->AddEvent(Event(log_information, L"second", L"d", L"2").Get()), S_OK);
  EXPECT_EQ(ReadFile(folder + "/CirrelaDemo_2_3_2007_9_5_7.log"), "2/3/2007  9:5:7\tInformation\tfirst\td\n1\n\n");
  EXPECT_EQ(ReadFile(folder + "/CirrelaDemo_2_3_2007_9_5_7_2.log"), "2/3/2007  9:5:7\tInformation\tsecond\td\n2\n\n");
}

// The threads share one logger, while each entry has its own record object, so the logger is the
// sole object they compete for.
TEST_F(TraceLoggerTest, ConcurrentClientsWriteWholeEntries) {
  constexpr int kThreads = 6;
  constexpr int kEntries = 100;
  const std::string folder = TestFolder();
  ComPtr<IQVLogger> logger = NewLogger();
  ASSERT_EQ(logger->CreateNewLog(BStr(platform::Utf8ToWide(folder)).Get(), BStr(L"T").Get()), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kEntries; ++i) {
        // Thread 2 writes "2-", then 2000 times the letter "c", then "-" and the entry number.
        // Foreign letters inside the run would reveal mixed entries.
        const std::wstring data = std::to_wstring(t) + L"-" + std::wstring(2000, L'a' + t) + L"-" + std::to_wstring(i);
        logger->AddEvent(Event(log_information, L"src", L"desc", data.c_str()).Get());
      }
    });
  }
  // Waits for the writers so that the file is complete before it is parsed.
  for (auto& thread : threads) thread.join();
  const std::string text = ReadFile(folder + "/T_2_3_2007_9_5_7.log");
  int entries = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // The data contains no newline, so a blank line can only be the end of an entry.
    const size_t end = text.find("\n\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string entry = text.substr(pos, end - pos);
    pos = end + 2;
    // The clock stands still, so all entries share this heading, including its time.
    const std::string head = "2/3/2007  9:5:7\tInformation\tsrc\tdesc\n";
    ASSERT_EQ(entry.substr(0, head.size()), head);
    const std::string data = entry.substr(head.size());
    // One digit is enough for the thread number, because there are fewer than ten threads.
    const int t = data[0] - '0';
    // 2002 characters cover the digit, the hyphen and the 2000 letters.
    EXPECT_EQ(data.substr(0, 2002), std::to_string(t) + "-" + std::string(2000, static_cast<char>('a' + t)));
    ++entries;
  }
  // 6 * 100 = 600 entries are expected; the threads do not check the result of AddEvent, so a lost
  // entry shows up here.
  EXPECT_EQ(entries, kThreads * kEntries);
}

}  // namespace
