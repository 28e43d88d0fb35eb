/*
 * Holds one RFB conversation over a socket as blocking calls. The constructor does the whole
 * handshake, and each read in it takes exactly the bytes due at that point, so readSome begins at
 * the first message after the server's init. Outgoing messages are built as byte vectors and leave
 * through writeAll; what comes back is handed on undecoded. Nothing here locks, so calls that send
 * have to come one at a time.
 */
#include "tests/peers/framebuffer/RfbFixtureClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace peers {

namespace {
constexpr std::int32_t kEncodings[] = {7, 1, -239, -232};  // Tight, CopyRect, RichCursor, PointerPos

// RFB numbers are big-endian, so the high byte goes first: 640 (0x0280) becomes 02 80.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
std::uint32_t get32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}
}  // namespace

RfbFixtureClient::RfbFixtureClient(int fd, const RfbEncodingOptions& options) : fd_(fd) {
  std::uint8_t version[12];
  readExactly(version, sizeof version);
  // The comparison stops before the minor version; the reply names 3.8, and the steps below follow
  // that version's order.
  if (std::memcmp(version, "RFB 003.", 8) != 0) throw std::runtime_error("RfbFixtureClient: not an RFB server");
  writeAll({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'});

  std::uint8_t count = 0;
  readExactly(&count, 1);
  if (count == 0) throw std::runtime_error("RfbFixtureClient: the server refused the connection");
  std::vector<std::uint8_t> types(count);
  readExactly(types.data(), count);
  bool hasNone = false;
  for (auto t : types) hasNone |= t == 1;
  if (!hasNone) throw std::runtime_error("RfbFixtureClient: no security type None");
  writeAll({1});
  // RFB 3.8 sends this result even for security type None; left unread, it would be taken for the
  // start of the init message.
  std::uint8_t result[4];
  readExactly(result, 4);
  if (get32(result) != 0) throw std::runtime_error("RfbFixtureClient: security failed");

  writeAll({1});  // ClientInit: shared
  std::uint8_t init[24];
  readExactly(init, sizeof init);
  width_ = init[0] << 8 | init[1];
  height_ = init[2] << 8 | init[3];
  // Bytes 4 to 19 are the server's own pixel format, which the next message replaces. The name is
  // not used but has to be read off the stream.
  std::vector<std::uint8_t> name(get32(init + 20));
  if (!name.empty()) readExactly(name.data(), name.size());

  // SetPixelFormat: 32 bpp, depth 24, little-endian, true colour, maxima 255, shifts 16/8/0.
  writeAll({0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0});
  std::vector<std::int32_t> encodings(std::begin(kEncodings), std::end(kEncodings));
  // Both levels count up from a base: quality 6 gives -26, compression 6 gives -250.
  if (options.jpegQuality) encodings.push_back(-32 + *options.jpegQuality);
  if (options.compressionLevel) encodings.push_back(-256 + *options.compressionLevel);
  std::vector<std::uint8_t> setEncodings{2, 0};
  put16(setEncodings, static_cast<unsigned>(encodings.size()));
  for (auto e : encodings) put32(setEncodings, static_cast<std::uint32_t>(e));
  writeAll(setEncodings);
}

RfbFixtureClient::~RfbFixtureClient() { ::close(fd_); }

void RfbFixtureClient::readExactly(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    pollfd p{fd_, POLLIN, 0};
    // The 10 seconds apply to each wait, not to the whole count.
    if (::poll(&p, 1, 10000) <= 0) throw std::runtime_error("RfbFixtureClient: the server is silent");
    ssize_t n = ::recv(fd_, bytes, count, 0);
    if (n <= 0) throw std::runtime_error("RfbFixtureClient: the server closed the connection");
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

void RfbFixtureClient::writeAll(const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL a closed peer would raise SIGPIPE and end the process. send may take
    // only part of the bytes, hence the loop.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("RfbFixtureClient: cannot write");
    sent += static_cast<std::size_t>(n);
  }
}

void RfbFixtureClient::requestUpdate(bool incremental) {
  std::vector<std::uint8_t> m{3, static_cast<std::uint8_t>(incremental ? 1 : 0)};
  put16(m, 0);
  put16(m, 0);
  put16(m, static_cast<unsigned>(width_));
  put16(m, static_cast<unsigned>(height_));
  writeAll(m);
}

void RfbFixtureClient::sendPointer(int buttonMask, int x, int y) {
  std::vector<std::uint8_t> m{5, static_cast<std::uint8_t>(buttonMask)};
  put16(m, static_cast<unsigned>(x));
  put16(m, static_cast<unsigned>(y));
  writeAll(m);
}

void RfbFixtureClient::sendKey(bool down, std::uint32_t keysym) {
  std::vector<std::uint8_t> m{4, static_cast<std::uint8_t>(down ? 1 : 0), 0, 0};
  put32(m, keysym);
  writeAll(m);
}

std::optional<std::vector<std::uint8_t>> RfbFixtureClient::readSome(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return std::vector<std::uint8_t>{};
  // One read may end inside an RFB message or hold several; finding the borders is left to the
  // caller.
  std::vector<std::uint8_t> bytes(65536);
  ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
  if (n <= 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

}  // namespace peers
