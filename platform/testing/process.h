// Child processes for tests that need a second process (a second instance of a
// program, a second holder of a named object). The child inherits the
// environment, so it lives in the same sandbox.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::testing {

class ChildProcess {
 public:
  // Starts argv[0] with its standard input and output connected to this
  // process; standard error is inherited.
  explicit ChildProcess(const std::vector<std::string>& argv);
  // Closes its input and waits for it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // One line of its output without the line feed; empty at its end.
  std::string ReadLine();
  void CloseInput();
  // Sends it a signal (SIGTERM, say).
  void Signal(int signal);
  // Its exit code, 128 + the signal when a signal ended it, -1 when it never started.
  int Wait();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int status_ = -1;
  bool waited_ = false;
};

// Runs the program to its end and returns its exit code.
int RunProcess(const std::vector<std::string>& argv);

}  // namespace platform::testing
