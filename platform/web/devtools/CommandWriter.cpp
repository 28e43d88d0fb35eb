#include "platform/web/devtools/CommandWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace platform::devtools {

namespace {

// The writers that went and have not yet ended their engine. Never destroyed: a writer may still
// be ending while the program exits.
struct Endings {
  std::mutex mutex;
  std::condition_variable finished;
  int underWay = 0;
};

Endings& endings() {
  static auto* all = new Endings;
  return *all;
}

void wake(int eventFd) {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(eventFd, &one, sizeof one);
}

}  // namespace

struct CommandWriter::Shared {
  explicit Shared(std::unique_ptr<EngineProcess> engine) : process(std::move(engine)) {}
  ~Shared() { close(wakeFd); }

  std::unique_ptr<EngineProcess> process;
  int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // a new message, or the writer goes
  std::size_t maxQueuedBytes = 0;
  std::mutex mutex;
  std::deque<std::string> queue;  // framed messages not yet begun
  std::size_t queuedBytes = 0;    // of the queue and of what is left of the message under way
  bool stopped = false;           // the engine is gone or overran the bound: nothing more goes out
  bool ending = false;
  std::chrono::steady_clock::time_point giveUp;  // for the last writes, once ending
  std::chrono::steady_clock::duration lastWritesPatience{};
};

CommandWriter::CommandWriter(std::unique_ptr<EngineProcess> process, std::function<void()> onOverrun,
                             std::size_t maxQueuedBytes, std::chrono::steady_clock::duration lastWritesPatience)
    : shared_(std::make_shared<Shared>(std::move(process))), onOverrun_(std::move(onOverrun)) {
  shared_->maxQueuedBytes = maxQueuedBytes;
  shared_->lastWritesPatience = lastWritesPatience;
  // Only this side of the pipe: a full pipe makes the writer wait in poll, where it can be woken.
  const int fd = shared_->process->commandFd();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([shared = shared_] { run(shared); });
}

CommandWriter::~CommandWriter() {
  {
    std::lock_guard lock(endings().mutex);
    ++endings().underWay;
  }
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    shared_->giveUp = std::chrono::steady_clock::now() + shared_->lastWritesPatience;
  }
  wake(shared_->wakeFd);
  thread_.detach();
}

const EngineProcess& CommandWriter::process() const { return *shared_->process; }

void CommandWriter::send(std::string_view message) {
  std::string framed;
  framed.reserve(message.size() + 1);
  framed.append(message);
  framed.push_back('\0');
  bool overran = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopped) return;
    overran = framed.size() > shared_->maxQueuedBytes - shared_->queuedBytes;
    if (overran) {
      shared_->stopped = true;
      shared_->queue = {};  // gives the memory back
      shared_->queuedBytes = 0;
    } else {
      shared_->queuedBytes += framed.size();
      shared_->queue.push_back(std::move(framed));
    }
  }
  wake(shared_->wakeFd);  // after an overrun, to drop the message under way too
  if (overran) onOverrun_();
}

bool CommandWriter::waitForEndings(std::chrono::steady_clock::duration patience) {
  std::unique_lock lock(endings().mutex);
  return endings().finished.wait_for(lock, patience, [] { return endings().underWay == 0; });
}

void CommandWriter::run(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  const int fd = s.process->commandFd();
  std::string current;  // the message under way, empty between messages
  std::size_t written = 0;
  const auto dropCurrent = [&] { current = std::string(); };  // gives its memory back too
  while (true) {
    bool ending = false;
    std::chrono::steady_clock::time_point giveUp;
    {
      std::lock_guard lock(s.mutex);
      if (s.stopped) dropCurrent();
      if (current.empty() && !s.queue.empty()) {
        current = std::move(s.queue.front());
        s.queue.pop_front();
        written = 0;
      }
      ending = s.ending;
      giveUp = s.giveUp;
    }
    const auto now = std::chrono::steady_clock::now();
    if (ending && (current.empty() || now >= giveUp)) break;
    if (!current.empty()) {
      const ssize_t n = write(fd, current.data() + written, current.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
        std::lock_guard lock(s.mutex);
        if (!s.stopped) s.queuedBytes -= static_cast<std::size_t>(n);
        if (written == current.size()) dropCurrent();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        // The engine is gone; the reader reports the end when the pipe's other side closes.
        std::lock_guard lock(s.mutex);
        s.stopped = true;
        s.queue = {};
        s.queuedBytes = 0;
        dropCurrent();
        continue;
      }
    }
    // Waits for news, or for the pipe to take more of the message under way.
    pollfd fds[2] = {{s.wakeFd, POLLIN, 0}, {fd, POLLOUT, 0}};
    int timeout = -1;
    if (ending) {
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(giveUp - now).count());
    }
    if (poll(fds, current.empty() ? 1 : 2, timeout) > 0 && fds[0].revents) {
      std::uint64_t count = 0;
      [[maybe_unused]] auto got = read(s.wakeFd, &count, sizeof count);
    }
  }
  // The engine keeps nothing worth more waiting: it is ended now, without anyone waiting for it.
  s.process.reset();
  std::lock_guard lock(endings().mutex);
  --endings().underWay;
  endings().finished.notify_all();
}

}  // namespace platform::devtools
