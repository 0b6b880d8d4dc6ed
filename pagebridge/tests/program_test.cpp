// The built program itself, started as the user would.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "testing/process.h"
#include "text/wtext.h"

namespace {

using platform::testing::ChildProcess;
using platform::testing::RunProcess;

// Everything below a folder: path to size, modification time and content.
using Snapshot = std::map<std::string, std::string>;

// Records the path itself, then goes down into it if it is a folder. lstat describes a symbolic
// link instead of following it, so links cannot lead out of the tree or into a cycle. A file of
// mode 0644 holding "hello" gives "33188 5", its modification time and "hello"; with the time
// included, rewriting the same content also shows as a change.
void Walk(const std::string& path, Snapshot* out) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  std::ostringstream entry;
  entry << st.st_mode << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    // For an empty file this puts the stream in its failed state, which does not matter because
    // nothing is written to it afterwards.
    entry << ' ' << in.rdbuf();
  }
  (*out)[path] = entry.str();
  if (!S_ISDIR(st.st_mode)) return;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // Following "." or ".." would walk the same folders again and again.
    if (name != "." && name != "..") Walk(path + "/" + name, out);
  }
  closedir(dir);
}

// Every key and value below a registry key, read through the registry (its
// database files are never opened here: closing them would drop this
// process's SQLite locks).
void DumpKey(HKEY root, const std::wstring& path, Snapshot* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    // Both sizes go in as capacities, in characters for the name and bytes for the data, and come
    // back as lengths, so they are set anew for each value.
    DWORD name_size = 512;
    BYTE data[4096];
    DWORD data_size = sizeof data, type = 0;
    if (RegEnumValueW(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
    (*out)["reg " + platform::WideToUtf8(path + L"|" + name)] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), data_size);
  }
  // The names of the subkeys are collected first and the key is closed before going down, so only
  // one key is open at a time however deep the tree is.
  std::vector<std::wstring> children;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD name_size = 512;
    if (RegEnumKeyExW(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Below the root the path is empty and the name stands alone, as in "AppID"; deeper down a
    // backslash joins them.
    children.push_back(path.empty() ? name : path + L"\\" + name);
  }
  RegCloseKey(key);
  (*out)["reg " + platform::WideToUtf8(path)] = "key";
  for (const std::wstring& child : children) DumpKey(root, child, out);
}

// The sandbox: config, data and runtime folders, the current directory (logs)
// and the registry.
Snapshot TakeSnapshot() {
  Snapshot s;
  // The three variables have to be set in the environment: Walk takes a std::string, which cannot
  // be made from the null that getenv returns for a missing one.
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) Walk(std::getenv(var), &s);
  char cwd[4096];
  // The test below puts its data folder and its log in the current directory. The folder is thus
  // walked twice, but the map is keyed by path, so it is recorded once.
  if (getcwd(cwd, sizeof cwd) != nullptr) Walk(cwd, &s);
  DumpKey(HKEY_CLASSES_ROOT, L"", &s);
  DumpKey(HKEY_CURRENT_USER, L"", &s);
  return s;
}

// Waits for `name` to appear in the watched folder; the bound only keeps a
// broken program from hanging the test.
bool WaitForCreation(int inotify, const std::string& name) {
  // Events are read in place through a cast pointer, hence the alignment.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    // The limit of 60000 ms applies to each wait, so an event for another name starts it again.
    // Zero from poll is the timeout, a negative result a failure.
    pollfd p{inotify, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return false;
    const ssize_t n = read(inotify, buffer, sizeof buffer);
    if (n <= 0) return false;
    // One read can return several events of different lengths. Each step is the fixed header plus
    // that event's name field: with a 16-byte header and a len of 16, the next event starts 32
    // bytes on.
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// Must run before the program is started, which takes its log file from these values in its own
// process.
void SetLogging(const std::wstring& page_bridge_log) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\CirrelaCorp\\CTI", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD level = 2;
  RegSetValueExW(key, L"LogLevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
  // The size is in bytes and includes the ending null: with a four-byte wchar_t, a path of 5
  // characters is stored as 24 bytes.
  RegSetValueExW(key, L"PageBridgeLogFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(page_bridge_log.c_str()),
                 static_cast<DWORD>((page_bridge_log.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Counts a line once however often it holds the text; a file that cannot be opened gives 0.
int CountLines(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

TEST(Program, SecondStartExitsAtOnceAndChangesNothing) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A data folder of its own, so that the first instance's folders are new.
  std::string pattern = std::string(cwd) + "/program-test-data-XXXXXX";
  // mkdtemp replaces the six X's in the string itself, so the pattern holds the real folder name
  // from here on.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string data = pattern;
  const std::string log = data + ".log";
  SetLogging(platform::Utf8ToWide(log));
  const std::string previous_data = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // Puts the variable back however the test ends, including the early return of a failed ASSERT,
  // as later tests share this process's environment.
  struct RestoreData {
    std::string value;
    ~RestoreData() { setenv("XDG_DATA_HOME", value.c_str(), 1); }
  } restore{previous_data};

  const int inotify = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(inotify, 0);
  // The watch has to exist before the program starts, or the folder could be made unseen. It
  // reports only names created directly in the data folder.
  ASSERT_GE(inotify_add_watch(inotify, data.c_str(), IN_CREATE), 0);
  ChildProcess first({CTI_PAGEBRIDGE_PROGRAM});
  ASSERT_TRUE(first.started());
  // Declared after `first`, so it is destroyed earlier and a failed ASSERT still ends the running
  // program.
  struct StopOnFailure {
    ChildProcess& child;
    ~StopOnFailure() { child.Signal(SIGTERM); }
  } stop{first};
  // The first instance is running once it makes its folders.
  ASSERT_TRUE(WaitForCreation(inotify, "cirrelacorp"));
  close(inotify);
  ASSERT_EQ(CountLines(log, "PageBridge started."), 1);

  const Snapshot before = TakeSnapshot();
  EXPECT_EQ(RunProcess({CTI_PAGEBRIDGE_PROGRAM}), 0);
  EXPECT_EQ(TakeSnapshot(), before);
  EXPECT_EQ(CountLines(log, "PageBridge started."), 1);

  // A termination request shuts the first one down in order.
  first.Signal(SIGTERM);
  // An exit code of 0 shows that the program handled the signal and left by itself.
  EXPECT_EQ(first.Wait(), 0);
}

TEST(Program, RegServerAndUnregServerOnTheCommandLine) {
  const std::wstring key = L"AppID\\{D05EDCC9-B0B1-4B55-AC3C-3BCA4EA675C2}";
  std::wstring name;
  ASSERT_EQ(RunProcess({CTI_PAGEBRIDGE_PROGRAM, "RegServer"}), 0);
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key, L"", &name));
  EXPECT_EQ(name, L"PageBridge");
  std::wstring path;
  ASSERT_TRUE(platform::registry::ReadString(
      HKEY_CLASSES_ROOT, L"TypeLib\\{BAF84C01-DA28-4EAF-9E5F-655E38A8A67D}\\1.0\\0\\linux64", L"", &path));
  // The registered path is absolute with its links resolved, so the macro's path is resolved too
  // before they are compared.
  char real[4096];
  ASSERT_NE(realpath(CTI_PAGEBRIDGE_PROGRAM, real), nullptr);
  EXPECT_EQ(path, platform::Utf8ToWide(real));
  ASSERT_EQ(RunProcess({CTI_PAGEBRIDGE_PROGRAM, "UnregServer"}), 0);
  EXPECT_FALSE(platform::registry::ReadString(HKEY_CLASSES_ROOT, key, L"", &name));
}

}  // namespace
