#pragma once
// Fake engines for the pipe's tests: a shell script started the way the real engine is, with its
// command pipe on descriptor 3 and its message pipe on 4; a door it can wait at until the test
// opens it; and what the kernel says of a process.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/web/devtools/EngineProcess.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform::devtools::fakes {

// Starts `script` (shell commands) as the engine.
inline std::unique_ptr<EngineProcess> startEngine(const testsupport::TempHome& home, const std::string& script) {
  const auto engine = home.path() / "fake-engine";
  std::ofstream(engine) << "#!/bin/sh\n" << script << "\n";
  std::filesystem::permissions(engine, std::filesystem::perms::owner_all);
  setenv("TANDOR_WEB_ENGINE", engine.c_str(), 1);
  auto process = EngineProcess::start(home.path() / "profile");
  unsetenv("TANDOR_WEB_ENGINE");
  return process;
}

// A FIFO that the engine's script waits at with waitLine() until open() lets it on.
class Door {
 public:
  explicit Door(std::filesystem::path path) : path_(std::move(path)) { mkfifo(path_.c_str(), 0600); }
  ~Door() { letThrough(std::chrono::seconds(0)); }  // lets on a script the test left waiting
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  std::string waitLine() const { return "read _ < '" + path_.string() + "'"; }
  // Waits for the script to be at the door (a FIFO opens for writing once it has a reader).
  bool open() { return letThrough(testsupport::kPatience); }

 private:
  bool letThrough(std::chrono::seconds patience) {
    if (opened_) return true;
    int fd = -1;
    testsupport::waitUntil([&] { return (fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                           patience);
    if (fd < 0) return false;
    opened_ = write(fd, "\n", 1) == 1;
    close(fd);
    return opened_;
  }

  std::filesystem::path path_;
  bool opened_ = false;
};

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z' for a zombie...), or 0 once the process
// is gone altogether (ended and reaped).
inline char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// No longer runs: gone, or a zombie that nobody has reaped yet.
inline bool hasEnded(pid_t pid) {
  const char state = processState(pid);
  return state == 0 || state == 'Z';
}

// Ended, or killed and on its way: the kernel keeps SIGKILL among the signals pending for the
// whole process until the process is a zombie (read first, so that a process going meanwhile
// shows as ended).
inline bool wasKilled(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGKILL - 1)))) {
      return true;
    }
  }
  return hasEnded(pid);
}

// Ended and reaped: no zombie is left of it.
inline bool isReaped(pid_t pid) { return processState(pid) == 0; }

}  // namespace platform::devtools::fakes
