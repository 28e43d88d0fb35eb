/*
 * Forks and execs a command, then follows it by pid until it has been reaped. running() is the one
 * place that calls waitpid; the status it stores in raw_ is what waitForExit decodes. signal and
 * the destructor ask running() first, so a pid that was already reaped is not signalled.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "tests/support/Patience.h"

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment, const std::filesystem::path& output) {
  // Everything the child needs is made before the fork: it only redirects and execs.
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Close-on-exec drops this descriptor at the exec; the copies dup2 makes lack the flag and stay
  // open as stdout and stderr.
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) throw std::runtime_error("cannot write " + output.string());
  pid_ = ::fork();
  // The child leads a process group whose id is its own pid, which is what lets the destructor's
  // kill(-pid_) reach its descendants too.
  if (pid_ == 0) {
    ::setpgid(0, 0);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, STDIN_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid_ < 0) throw std::runtime_error("cannot start " + command.front());
}

ChildProcess::~ChildProcess() {
  if (!running()) return;
  signal(SIGTERM);
  if (!waitForExit(10) && running()) {
    // Its own children (a web engine) go with it.
    ::kill(-pid_, SIGKILL);
    waitForExit(10);
  }
}

bool ChildProcess::running() {
  if (raw_ || pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) raw_ = status;
  return !raw_;
}

void ChildProcess::signal(int number) {
  if (running()) ::kill(pid_, number);
}

std::optional<int> ChildProcess::waitForExit(double seconds) {
  waitUntil([this] { return !running(); }, std::chrono::duration<double>(seconds), std::chrono::milliseconds(20));
  // A command that could not be executed shows up here as exit status 127.
  if (!raw_ || !WIFEXITED(*raw_)) return std::nullopt;
  return WEXITSTATUS(*raw_);
}

}  // namespace testsupport
