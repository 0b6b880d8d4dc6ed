// The logger used from several threads at once, as CallPane's UI thread, its
// CRM workers and the telephony callbacks do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "callpane/framework/logger.h"
#include "callpane/framework/tests/test_support.h"
#include "text/wtext.h"
#include "win32/files.h"

namespace {

// Four threads write 250 lines each, and every line ends in 200 copies of its thread's own letter.
// Text from another thread inside a line would break that ending or the numbers before it.
TEST(LoggerThreads, LinesFromSeveralThreadsNeverMix) {
  const std::wstring path = platform::CurrentDirectory() + L"/threads.log";
  unlink(platform::WideToUtf8(path).c_str());
  CreateLogger(kCtiConnectorLog);
  SetLogFiles(L"", path);
  SetLogLevel(2);
  constexpr int kThreads = 4;
  constexpr int kLines = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::wstring padding(200, static_cast<wchar_t>(L'a' + t));
      for (int i = 0; i < kLines; ++i) {
        if (CCTILogger* logger = GetLogger()) logger->Log(2, L"thread %d line %d %s", t, i, padding.c_str());
        // Runs five times per thread, at 0, 50, 100, 150 and 200. Each change may log its own
        // confirmation, which the reading loop skips so that only the 1000 thread lines are
        // counted.
        if (i % 50 == 0) SetLogLevel(2);  // a level store while others log
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::wstring text = cti_test::ReadFileText(path);
  std::set<std::wstring> seen;
  size_t from = 0;
  int lines = 0;
  for (size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', from)) {
    const std::wstring line = text.substr(from, end - from);
    from = end + 1;
    if (line.find(L"Log level set to") != std::wstring::npos) continue;
    ++lines;
    int t = -1;
    int i = -1;
    // The time stamp has colons too, so the search includes the word that follows.
    const size_t message = line.find(L": thread ");
    ASSERT_NE(message, std::wstring::npos) << platform::WideToUtf8(line);
    ASSERT_EQ(swscanf(line.c_str() + message, L": thread %d line %d", &t, &i), 2);
    const std::wstring padding(200, static_cast<wchar_t>(L'a' + t));
    EXPECT_TRUE(line.size() > padding.size() && line.compare(line.size() - padding.size(), padding.size(), padding) == 0)
        << platform::WideToUtf8(line);
    // Insertion fails for a repeated pair. Together with the total, this shows that no line was
    // lost or written twice.
    EXPECT_TRUE(seen.insert(platform::FormatWide(L"%d/%d", t, i)).second);
  }
  EXPECT_EQ(lines, kThreads * kLines);
  SetLogLevel(1);
}

}  // namespace
