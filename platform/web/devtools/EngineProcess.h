#pragma once
// The engine's process: Chromium's headless shell with its DevTools pipe on file descriptors 3
// (commands in) and 4 (answers and events out), a fresh profile folder, and no port opened.
// It dies with this program: the child asks the kernel for SIGKILL when its parent goes, and
// destroying the object kills the engine's whole process group, without waiting for it to go
// (it is reaped in the background).
#include <sys/types.h>

#include <filesystem>
#include <memory>

namespace platform::devtools {

class EngineProcess {
 public:
  // Starts the engine with `profile` as its (emptied) profile folder and its HTTP cache in
  // cacheFolder(profile), which is kept from one start to the next; throws
  // std::runtime_error when the executable is missing or cannot be started. Off the record,
  // the engine keeps its cookies, storage and cache in memory only: nothing of its pages
  // reaches the disk. Pages are heard (their sound goes to the desktop's sound server) only when
  // `pagesHeard`; otherwise the engine is muted.
  static std::unique_ptr<EngineProcess> start(const std::filesystem::path& profile, bool offTheRecord = false,
                                              bool pagesHeard = false);
  // Beside the profile folder: "<profile>HTTPCache".
  static std::filesystem::path cacheFolder(const std::filesystem::path& profile);
  // The engine's executable: $TANDOR_WEB_ENGINE when set, else the headless shell's binary.
  static std::filesystem::path executable();

  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  int commandFd() const { return commandFd_; }  // write commands here
  int messageFd() const { return messageFd_; }  // read answers and events here
  pid_t pid() const { return pid_; }

 private:
  EngineProcess(pid_t pid, int commandFd, int messageFd) : pid_(pid), commandFd_(commandFd), messageFd_(messageFd) {}
  pid_t pid_;
  int commandFd_;
  int messageFd_;
};

}  // namespace platform::devtools
