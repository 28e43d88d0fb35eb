#include "platform/web/devtools/PipeTransport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/foundation/Log.h"

namespace platform::devtools {

PipeTransport::PipeTransport(std::unique_ptr<EngineProcess> process, Handlers handlers, std::size_t maxMessageBytes)
    : process_(std::move(process)),
      handlers_(std::move(handlers)),
      maxMessageBytes_(maxMessageBytes),
      stopFd_(eventfd(0, EFD_CLOEXEC)) {
  reader_ = std::thread([this] { readLoop(); });
}

PipeTransport::~PipeTransport() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(stopFd_, &one, sizeof one);
  reader_.join();
  close(stopFd_);
  process_.reset();
}

void PipeTransport::send(const std::string& message) {
  std::lock_guard lock(writeMutex_);
  if (writeFailed_) return;
  std::string framed = message;
  framed.push_back('\0');
  std::size_t done = 0;
  while (done < framed.size()) {
    ssize_t n = write(process_->commandFd(), framed.data() + done, framed.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The engine is gone; the reader reports the end when the pipe's other side closes.
      writeFailed_ = true;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void PipeTransport::readLoop() {
  MessageFramer framer(maxMessageBytes_);
  char buffer[65536];
  while (true) {
    pollfd fds[2] = {{process_->messageFd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) return;  // the transport is being destroyed: report nothing more
    ssize_t n = read(process_->messageFd(), buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    if (!framer.append({buffer, static_cast<std::size_t>(n)}, handlers_.onMessage)) {
      // An engine that never ends its message is as good as dead: it goes the same way.
      logWarning("web engine: a message longer than " + std::to_string(maxMessageBytes_) +
                 " bytes; the connection to the engine is dropped");
      break;
    }
  }
  handlers_.onClosed();
}

TransportFactory PipeTransport::factory(std::filesystem::path profile, bool offTheRecord) {
  return [profile, offTheRecord](DevToolsTransport::Handlers handlers) -> std::unique_ptr<DevToolsTransport> {
    return std::make_unique<PipeTransport>(EngineProcess::start(profile, offTheRecord), std::move(handlers));
  };
}

}  // namespace platform::devtools
