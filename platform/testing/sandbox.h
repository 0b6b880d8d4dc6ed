// Gives a test process its own world: a temporary folder with its own
// registry database, XDG config, data and runtime folders and current
// directory, with libplatform's classes and the in-process servers of this
// build tree registered in it.
#pragma once

#include <string>

namespace platform::testing {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& Root() const { return root_; }
  // Registers libplatform's classes and every module of the build tree.
  static void RegisterAll();

 private:
  std::string root_;
  std::string previous_cwd_;
};

}  // namespace platform::testing
