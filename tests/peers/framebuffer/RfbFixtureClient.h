#pragma once
// The client side of RFB 3.8 with security None over a connected socket, as the framebuffer
// shim and the recorder speak it to the fixture server: ClientInit (shared), the pixel format
// the framebuffer readers assume (32 bpp, depth 24, little-endian, true colour, maxima 255,
// shifts 16/8/0), the encodings Tight, CopyRect, RichCursor and PointerPos with optional JPEG
// quality and compression levels, then update requests and input events.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace peers {

struct RfbEncodingOptions {
  std::optional<int> jpegQuality;       // 0..9; none: Tight never uses JPEG
  std::optional<int> compressionLevel;  // 0..9
};

class RfbFixtureClient {
 public:
  // Takes `fd` (closed with the client); runs the handshake up to and including the server's
  // init message, then sends the pixel format and encodings. Throws std::runtime_error when
  // the server does not follow.
  RfbFixtureClient(int fd, const RfbEncodingOptions& options);
  ~RfbFixtureClient();
  RfbFixtureClient(const RfbFixtureClient&) = delete;
  RfbFixtureClient& operator=(const RfbFixtureClient&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int fd() const { return fd_; }

  void requestUpdate(bool incremental);
  void sendPointer(int buttonMask, int x, int y);
  void sendKey(bool down, std::uint32_t keysym);
  // Waits up to `timeoutMs` for bytes; answers what came (empty on time-out), nullopt at the end.
  std::optional<std::vector<std::uint8_t>> readSome(int timeoutMs);

 private:
  void readExactly(std::uint8_t* bytes, std::size_t count);
  void writeAll(const std::vector<std::uint8_t>& bytes);

  int fd_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace peers
