/*
 * Joins a device's session to a framebuffer fixture, one session at a time. The accept thread
 * serves the session itself: it decodes the device's bytes, reports messages to the observer and
 * passes input on to the fixture. Once the header is complete, two more threads start: one pumps
 * fixture updates to the device on channel 1, the other plays the greeting. They and the test's
 * calls share the socket through writePacket(), and a single mutex guards both it and the session
 * state.
 */
#include "tests/peers/framebuffer/FramebufferShim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/peers/RecordingReaderChain.h"
#include "tests/peers/framebuffer/FramebufferRecording.h"

namespace peers {

namespace {
// The largest length the packet's two length bytes can hold.
constexpr std::size_t kMaxPayload = 65535;
}  // namespace

struct FramebufferShim::Impl {
  Impl(RfbFixtureServer& f, RfbEncodingOptions o) : fixture(f), options(o) {}

  void acceptLoop();
  void serveSession(int fd);
  void pumpFixture(RfbFixtureClient& client, int fd);
  bool writePacket(int fd, std::uint8_t channel, std::span<const std::uint8_t> payload);
  void forward(const ReceivedMessage& message, RfbFixtureClient& client);
  void playGreeting(int fd);

  RfbFixtureServer& fixture;
  RfbEncodingOptions options;
  int listener = -1;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  mutable std::mutex mutex;  // guards the fields below and every write to the session socket
  // -1 means no session. The other threads compare it with their own descriptor to learn that
  // their session is over.
  int sessionFd = -1;
  ClientStreamDecoder decoder;
  bool closedByDevice = false;
  int updates = 0;
  ServerScript greeting;
  std::function<void(std::size_t, const ReceivedMessage&)> observer;
  std::size_t sessions = 0;
};

FramebufferShim::FramebufferShim(const std::string& address, unsigned short port, RfbFixtureServer& fixture,
                                 RfbEncodingOptions options)
    : impl_(std::make_unique<Impl>(fixture, options)) {
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(impl_->listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  socklen_t length = sizeof a;
  // inet_pton takes numeric IPv4 addresses only, so a host name ends in the exception. getsockname
  // then replaces a requested port of 0 with the one chosen.
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(impl_->listener, 4) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ::close(impl_->listener);
    throw std::runtime_error("FramebufferShim: cannot listen on " + address);
  }
  port_ = ntohs(a.sin_port);
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

FramebufferShim::~FramebufferShim() {
  // Set before the session is closed, so the accept loop does not go on to serve another. The
  // listener is closed after the join because that loop still polls it.
  impl_->stopping = true;
  closeSession();
  impl_->acceptor.join();
  ::close(impl_->listener);
}

void FramebufferShim::Impl::acceptLoop() {
  while (!stopping) {
    pollfd p{listener, POLLIN, 0};
    // The 20 ms limit lets the loop notice stopping when nobody connects.
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    // Runs on this thread until the session ends; a further connection waits in the listen backlog
    // meanwhile.
    serveSession(fd);
  }
}

void FramebufferShim::Impl::serveSession(int fd) {
  std::size_t session = 0;
  {
    std::lock_guard lock(mutex);
    session = sessions++;
    sessionFd = fd;
    // A fresh decoder per session: what header() and messages() return starts over here, while the
    // greeting is kept.
    decoder = ClientStreamDecoder{};
    closedByDevice = false;
    updates = 0;
  }
  std::unique_ptr<RfbFixtureClient> client;
  std::thread pump;
  std::thread greeter;
  // How many decoded messages have been passed on. The decoder keeps them all, so each read
  // handles those from this index on.
  std::size_t handled = 0;
  char buffer[4096];
  while (!stopping) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, 20);
    {
      std::lock_guard lock(mutex);
      // Checked before recv, whose end of stream would otherwise be recorded as the device's
      // close.
      if (sessionFd < 0) break;  // closed by the test
    }
    if (ready <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      std::lock_guard lock(mutex);
      closedByDevice = true;
      break;
    }
    std::vector<ReceivedMessage> fresh;
    bool headerComplete = false;
    std::function<void(std::size_t, const ReceivedMessage&)> observe;
    {
      std::lock_guard lock(mutex);
      decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      headerComplete = decoder.header().has_value();
      const auto& all = decoder.messages();
      // Copied under the lock, because the observer and the fixture are called without it; an
      // observer may then call the accessors without deadlock.
      fresh.assign(all.begin() + static_cast<long>(handled), all.end());
      handled = all.size();
      observe = observer;
    }
    if (observe) {
      for (const auto& m : fresh) observe(session, m);
    }
    // The client is made before the messages are forwarded, so input that arrives in the same read
    // as the header's end still reaches the fixture.
    if (headerComplete && !client) {
      client = std::make_unique<RfbFixtureClient>(fixture.connectClient(), options);
      pump = std::thread([this, c = client.get(), fd] { pumpFixture(*c, fd); });
      greeter = std::thread([this, fd] { playGreeting(fd); });
    }
    if (client) {
      for (const auto& m : fresh) forward(m, *client);
    }
  }
  {
    std::lock_guard lock(mutex);
    // closeSession() may have cleared it already.
    if (sessionFd == fd) sessionFd = -1;
  }
  ::shutdown(fd, SHUT_RDWR);
  // Shutting down both sockets wakes the pump from a blocked read or write. Both threads are
  // joined before the client is destroyed and the descriptor closed, since they use them.
  if (client) ::shutdown(client->fd(), SHUT_RDWR);
  if (pump.joinable()) pump.join();
  if (greeter.joinable()) greeter.join();
  client.reset();
  ::close(fd);
}

void FramebufferShim::Impl::pumpFixture(RfbFixtureClient& client, int fd) {
  // Only counts completed updates; the bytes go to the device as they came.
  RecordingReaderChain parser;
  auto standIn = FramebufferRecording::serverInitStandIn();
  parser.offer(standIn);
  if (!writePacket(fd, 1, standIn)) return;
  client.requestUpdate(false);
  for (;;) {
    auto bytes = client.readSome(50);
    if (!bytes) return;
    // Nothing arrived in time, which is no error: a fixture whose picture does not change has
    // nothing to send.
    if (bytes->empty()) {
      if (stopping) return;
      continue;
    }
    const int before = parser.updatesCompleted;
    parser.offer(*bytes);
    // A read may exceed one packet: 150000 bytes go out as 65535, 65535 and 18930. Packet borders
    // need not match update borders.
    for (std::size_t at = 0; at < bytes->size(); at += kMaxPayload) {
      std::size_t count = std::min(kMaxPayload, bytes->size() - at);
      if (!writePacket(fd, 1, std::span(bytes->data() + at, count))) return;
    }
    // The next update is requested only after one has completed. It is incremental, so the fixture
    // need send just what changed.
    if (parser.updatesCompleted > before) {
      {
        std::lock_guard lock(mutex);
        updates += parser.updatesCompleted - before;
      }
      try {
        client.requestUpdate(true);
      } catch (const std::exception&) {
        return;
      }
    }
  }
}

bool FramebufferShim::Impl::writePacket(int fd, std::uint8_t channel, std::span<const std::uint8_t> payload) {
  // The payload must not exceed 65535 bytes, as higher bits of its size do not fit the two length
  // bytes.
  std::vector<std::uint8_t> packet{channel, static_cast<std::uint8_t>(payload.size() >> 8),
                                   static_cast<std::uint8_t>(payload.size())};
  packet.insert(packet.end(), payload.begin(), payload.end());
  // Held for the whole packet, so that packets from the pump, the greeting and the test cannot mix
  // on the stream.
  std::lock_guard lock(mutex);
  if (sessionFd != fd || fd < 0) return false;
  for (std::size_t at = 0; at < packet.size();) {
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that would
    // end the process. send may take part of the data, hence the loop.
    ssize_t n = ::send(fd, packet.data() + at, packet.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

void FramebufferShim::Impl::playGreeting(int fd) {
  ServerScript script;
  {
    std::lock_guard lock(mutex);
    // Played from a copy, so the lock is free during pauses and a later setGreeting() affects
    // later sessions only.
    script = greeting;
  }
  for (const auto& step : script.steps()) {
    {
      std::lock_guard lock(mutex);
      if (stopping || sessionFd != fd) return;
    }
    if (const auto* write = std::get_if<ServerScript::Write>(&step)) {
      const auto& bytes = write->bytes;
      // Only channels 2 to 4 are played, since channel 1 carries the fixture's stream. Writes too
      // short for a packet header are skipped.
      if (bytes.size() < 3 || bytes[0] < 2 || bytes[0] > 4) continue;
      // The three header bytes are dropped and writePacket() builds them anew, so each write goes
      // out as one packet and its splits have no effect here.
      std::span payload(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 3, bytes.size() - 3);
      if (!writePacket(fd, static_cast<std::uint8_t>(bytes[0]), payload)) return;
    } else if (const auto* pause = std::get_if<ServerScript::Pause>(&step)) {
      // Paced in real time, in short steps so that a closed session ends the greeting soon.
      const auto end =
          std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(pause->seconds));
      while (std::chrono::steady_clock::now() < end) {
        {
          std::lock_guard lock(mutex);
          if (stopping || sessionFd != fd) return;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
      }
    } else {
      std::lock_guard lock(mutex);
      // Only shut down here; serveSession() closes the descriptor after joining this thread.
      if (sessionFd == fd) ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

void FramebufferShim::setGreeting(ServerScript greeting) {
  std::lock_guard lock(impl_->mutex);
  impl_->greeting = std::move(greeting);
}

void FramebufferShim::Impl::forward(const ReceivedMessage& m, RfbFixtureClient& client) {
  try {
    if (m.type == 5 && m.fields.size() == 3) {
      // Positions are shifted by 4 and 17 and held at zero: (10, 12) reaches the fixture as (6,
      // 0). The cast to int comes first so that the difference can go negative before the clamp.
      client.sendPointer(static_cast<int>(m.fields[0]), std::max(0, static_cast<int>(m.fields[1]) - 4),
                         std::max(0, static_cast<int>(m.fields[2]) - 17));
    } else if (m.type == 4 && m.fields.size() == 2) {
      client.sendKey(m.fields[0] != 0, m.fields[1]);
    }
  } catch (const std::exception&) {
    // The fixture went away; the session ends with the device's next read.
  }
}

bool FramebufferShim::sendPacket(std::uint8_t channel, std::span<const std::uint8_t> payload) {
  int fd;
  {
    std::lock_guard lock(impl_->mutex);
    // Read under the lock, which is then released because writePacket() takes the same mutex. It
    // checks the descriptor again, so a session closed in between gives false.
    fd = impl_->sessionFd;
  }
  return fd >= 0 && impl_->writePacket(fd, channel, payload);
}

bool FramebufferShim::sendCommand(const std::string& text) {
  return sendPacket(3, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void FramebufferShim::closeSession() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->sessionFd >= 0) ::shutdown(impl_->sessionFd, SHUT_RDWR);
  // hasSession() is false from here on, but the descriptor stays open until serveSession() has
  // joined its threads, so its number cannot be reused under them.
  impl_->sessionFd = -1;
}

bool FramebufferShim::hasSession() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessionFd >= 0;
}

std::optional<std::string> FramebufferShim::header() const {
  // The decoder outlives its session, so the header and messages can still be read after the
  // close, until the next session is accepted.
  std::lock_guard lock(impl_->mutex);
  return impl_->decoder.header();
}

std::vector<std::pair<std::string, std::string>> FramebufferShim::headerLines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->decoder.headerLines();
}

void FramebufferShim::setMessageObserver(std::function<void(std::size_t, const ReceivedMessage&)> observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

std::vector<ReceivedMessage> FramebufferShim::messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->decoder.messages();
}

bool FramebufferShim::sessionClosedByDevice() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->closedByDevice;
}

int FramebufferShim::updatesForwarded() const {
  // Counts the current or latest session's updates, each added after its bytes were written to the
  // device.
  std::lock_guard lock(impl_->mutex);
  return impl_->updates;
}

}  // namespace peers
