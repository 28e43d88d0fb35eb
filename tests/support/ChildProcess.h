#pragma once
// A program run as a child process with extra environment variables, its output going to a
// file; it is ended (SIGTERM, then SIGKILL after a grace time) when the object goes.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
               const std::filesystem::path& output);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int number);
  // Waits up to `seconds` for the end; its exit status, or nullopt when it has not ended (or
  // was ended by a signal).
  std::optional<int> waitForExit(double seconds);

 private:
  pid_t pid_ = -1;
  std::optional<int> raw_;  // waitpid's status once reaped
};

}  // namespace testsupport
