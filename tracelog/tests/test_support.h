// Helpers of the TraceLog tests: virtual time and files.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "win32/clock.h"

namespace tracelog_test {

// UTC milliseconds of a civil time, computed without the code under test.
inline int64_t UtcMs(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t)) * 1000;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder below the sandbox's current directory, named after the test.
inline std::string TestFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::string folder = std::filesystem::current_path().string() + "/" + name;
  std::filesystem::remove_all(folder);
  return folder;
}

// Installs virtual time for one test: 3 February 2007, 9:05:07 local time in
// a zone one hour east of UTC.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { UseClock(UtcMs(2007, 2, 3, 8, 5, 7), 60); }
  void TearDown() override { platform::InstallClock(nullptr); }
  void UseClock(int64_t utc_ms, int offset_minutes) {
    platform::InstallClock(nullptr);
    clock_ = std::make_unique<platform::ManualClock>(utc_ms, offset_minutes);
    platform::InstallClock(clock_.get());
  }
  platform::ManualClock& clock() { return *clock_; }

 private:
  std::unique_ptr<platform::ManualClock> clock_;
};

}  // namespace tracelog_test
