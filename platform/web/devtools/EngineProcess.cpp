#include "platform/web/devtools/EngineProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"

namespace platform::devtools {

namespace {

// Switches that keep the engine quiet on a machine without a display, a GPU or the open
// network (its sound is muted apart, where pages are not to be heard): no sandbox (it may run as root), no first-run
// work, no background fetches, and no back-forward cache so that every history step is a real navigation that can be
// intercepted.
const std::vector<std::string> kEngineSwitches = {
    "--remote-debugging-pipe",
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-features=BackForwardCache,MediaRouter,OptimizationHints,Translate",
    "--hide-scrollbars",
    // Pages see a browser driven by a person: navigator.webdriver is false.
    "--disable-blink-features=AutomationControlled",
};

void closeBoth(int fds[2]) {
  close(fds[0]);
  close(fds[1]);
}

// A killed engine may still take a while to go (0.36 s seen: the kernel takes its memory down),
// and nobody who ends it should wait for that: it is reaped at once when it has gone already,
// else by a thread of its own that waits for it, so that it leaves no zombie either way.
void reapInTheBackground(pid_t pid) {
  const auto reap = [pid](int options) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, options)) < 0 && errno == EINTR) {
    }
    return got != 0;
  };
  if (reap(WNOHANG)) return;
  try {
    std::thread([reap] { reap(0); }).detach();
  } catch (const std::system_error&) {
    reap(0);  // no thread to be had: this one waits
  }
}

}  // namespace

std::filesystem::path EngineProcess::executable() {
  if (const char* custom = std::getenv("TANDOR_WEB_ENGINE"); custom && *custom) return custom;
  return "/usr/lib/chromium/chromium-headless-shell";
}

std::filesystem::path EngineProcess::cacheFolder(const std::filesystem::path& profile) {
  return profile.parent_path() / (profile.filename().string() + "HTTPCache");
}

std::unique_ptr<EngineProcess> EngineProcess::start(const std::filesystem::path& profile, bool offTheRecord,
                                                    bool pagesHeard) {
  std::filesystem::path binary = executable();
  if (access(binary.c_str(), X_OK) != 0) {
    throw std::runtime_error("the web engine " + binary.string() +
                             " is not installed (package chromium-headless-shell)");
  }
  std::error_code ec;
  std::filesystem::remove_all(profile, ec);
  createPrivateFolders(profile);

  std::vector<std::string> arguments = {binary.string()};
  arguments.insert(arguments.end(), kEngineSwitches.begin(), kEngineSwitches.end());
  arguments.push_back("--user-data-dir=" + profile.string());
  // Off the record the engine keeps its cache in memory: a folder given to it would still be
  // written, with the private pages and their scripts.
  if (offTheRecord)
    arguments.push_back("--incognito");
  else
    arguments.push_back("--disk-cache-dir=" + cacheFolder(profile).string());
  if (!pagesHeard) arguments.push_back("--mute-audio");
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int toEngine[2], fromEngine[2];
  if (pipe2(toEngine, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the web engine's pipes");
  if (pipe2(fromEngine, O_CLOEXEC) != 0) {
    closeBoth(toEngine);
    throw std::runtime_error("cannot make the web engine's pipes");
  }
  // A write to an engine that died must fail with EPIPE instead of ending this program.
  signal(SIGPIPE, SIG_IGN);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    closeBoth(toEngine);
    closeBoth(fromEngine);
    throw std::runtime_error("cannot start the web engine");
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    int devNull = open("/dev/null", O_RDWR);
    // Move the pipe ends out of the way first, so that the dup2 onto 3 and 4 cannot clobber them.
    int in = fcntl(toEngine[0], F_DUPFD, 10);
    int out = fcntl(fromEngine[1], F_DUPFD, 10);
    if (in < 0 || out < 0 || devNull < 0) _exit(127);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    dup2(in, 3);
    dup2(out, 4);
    close_range(5, ~0U, 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toEngine[0]);
  close(fromEngine[1]);
  setpgid(pid, pid);  // also from this side, so that the group exists before any kill
  return std::unique_ptr<EngineProcess>(new EngineProcess(pid, toEngine[1], fromEngine[0]));
}

EngineProcess::~EngineProcess() {
  close(commandFd_);
  close(messageFd_);
  // The engine keeps nothing worth a graceful end (its profile is thrown away at the next start),
  // so the whole group goes at once, helpers included.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  reapInTheBackground(pid_);
}

}  // namespace platform::devtools
