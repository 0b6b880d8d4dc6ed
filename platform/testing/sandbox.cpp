/*
 * Creates a fresh folder, points environment variables at paths inside it, makes a subfolder the
 * current directory and then registers the classes. Registration comes last, once the variables
 * are in place. The destructor returns to the previous directory before it deletes the tree.
 */
#include "testing/sandbox.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "com/creation.h"

namespace platform::testing {
namespace {

// nftw stops at the first non-zero result, so an entry that cannot be removed ends the clean-up.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

std::string MakeDir(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return path;
}

}  // namespace

Sandbox::Sandbox() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cti-test-XXXXXX";
  // mkdtemp overwrites the X's in place and needs a writable, terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot create the test sandbox");
  root_ = buf.data();
  setenv("XDG_CONFIG_HOME", MakeDir(root_ + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", MakeDir(root_ + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", MakeDir(root_ + "/runtime").c_str(), 1);
  setenv("CTI_REGISTRY_DB", (root_ + "/registry.db").c_str(), 1);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) previous_cwd_ = cwd;
  if (chdir(MakeDir(root_ + "/cwd").c_str()) != 0) throw std::runtime_error("cannot enter the test sandbox");
  RegisterAll();
}

Sandbox::~Sandbox() {
  if (!previous_cwd_.empty() && chdir(previous_cwd_.c_str()) != 0) perror("chdir");
  // FTW_DEPTH visits a folder after its contents, as remove needs it empty; FTW_PHYS does not
  // follow symbolic links out of the sandbox.
  if (getenv("CTI_KEEP_SANDBOX") == nullptr) nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void Sandbox::RegisterAll() {
  if (FAILED(com::RegisterBuiltinClasses())) throw std::runtime_error("cannot register the platform's classes");
  std::ifstream list(CTI_COM_MODULE_LIST);
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    const HRESULT hr = com::RegisterServerLibrary(path);
    if (FAILED(hr)) {
      std::fprintf(stderr, "cannot register %s: 0x%08X\n", path.c_str(), static_cast<unsigned>(hr));
      throw std::runtime_error("module registration failed");
    }
  }
}

}  // namespace platform::testing
