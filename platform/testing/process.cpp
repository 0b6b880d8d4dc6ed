/*
 * Starts a program with posix_spawn over two pipes, reads its output line by line and turns its
 * end into one exit code. Waiting closes the input first, so a child that reads to the end of its
 * input can finish; the status is collected once and kept for later calls.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  int to_child[2], from_child[2];
  // Close-on-exec leaves the child only the copies made as 0 and 1; with its own write end of its
  // input still open, it would not see that input end.
  if (pipe2(to_child, O_CLOEXEC) != 0) return;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
}

ChildProcess::~ChildProcess() {
  Wait();
  if (out_ >= 0) close(out_);
}

std::string ChildProcess::ReadLine() {
  std::string line;
  char c;
  while (out_ >= 0 && read(out_, &c, 1) == 1) {
    if (c == '\n') break;
    line += c;
  }
  return line;
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void ChildProcess::Signal(int signal) {
  // Once the child has been waited for, its pid may belong to another process.
  if (pid_ > 0 && !waited_) kill(pid_, signal);
}

int ChildProcess::Wait() {
  CloseInput();
  if (pid_ <= 0) return -1;
  if (!waited_) {
    while (waitpid(pid_, &status_, 0) < 0) {
    }
    waited_ = true;
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // A child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

int RunProcess(const std::vector<std::string>& argv) {
  ChildProcess child(argv);
  return child.Wait();
}

}  // namespace platform::testing
