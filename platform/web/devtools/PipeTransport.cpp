#include "platform/web/devtools/PipeTransport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/foundation/Log.h"

namespace platform::devtools {

PipeTransport::PipeTransport(std::unique_ptr<EngineProcess> process, Handlers handlers, PipeTransportBounds bounds)
    : handlers_(std::move(handlers)),
      maxMessageBytes_(bounds.maxMessageBytes),
      wakeFd_(eventfd(0, EFD_CLOEXEC)),
      writer_(
          std::move(process),
          [this, limit = bounds.maxQueuedBytes] {
            // An engine that leaves this much unread is as good as dead: it goes the same way.
            logWarning("web engine: more than " + std::to_string(limit) +
                       " bytes wait for the engine to read them; the connection to the engine is dropped");
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
          },
          bounds.maxQueuedBytes, bounds.lastWritesPatience) {
  reader_ = std::thread([this] { readLoop(); });
}

PipeTransport::~PipeTransport() {
  stopping_ = true;
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
  reader_.join();
  close(wakeFd_);
  // The writer goes next, and the engine with it, on the writer's thread.
}

void PipeTransport::send(const std::string& message) { writer_.send(message); }

void PipeTransport::readLoop() {
  MessageFramer framer(maxMessageBytes_);
  const int messageFd = writer_.process().messageFd();
  char buffer[65536];
  while (true) {
    pollfd fds[2] = {{messageFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) {
      if (stopping_) return;  // the transport is being destroyed: report nothing more
      break;                  // the engine overran the writer's queue
    }
    ssize_t n = read(messageFd, buffer, sizeof buffer);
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

TransportFactory PipeTransport::factory(std::filesystem::path profile, bool offTheRecord, bool pagesHeard) {
  return
      [profile, offTheRecord, pagesHeard](DevToolsTransport::Handlers handlers) -> std::unique_ptr<DevToolsTransport> {
        return std::make_unique<PipeTransport>(EngineProcess::start(profile, offTheRecord, pagesHeard),
                                               std::move(handlers));
      };
}

}  // namespace platform::devtools
