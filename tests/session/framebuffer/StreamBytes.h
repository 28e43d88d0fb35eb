#pragma once
// Builds framebuffer stream bytes for the reader tests: the 8-byte server init stand-in, then
// messages and rectangles in their wire layout.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tandor {

struct StreamBytes {
  std::vector<std::uint8_t> bytes;

  static StreamBytes afterServerInit() { return StreamBytes{{0, 0, 0, 0, 0, 0, 0, 0}}; }
  StreamBytes& u8(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  StreamBytes& u16(unsigned v) { return u8({static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)}); }
  StreamBytes& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  StreamBytes& append(const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // FramebufferUpdate header with `count` rectangles.
  StreamBytes& update(unsigned count) { return u8({0, 0}).u16(count); }
  StreamBytes& rect(unsigned x, unsigned y, unsigned w, unsigned h, std::int32_t encoding) {
    return u16(x).u16(y).u16(w).u16(h).u32(static_cast<std::uint32_t>(encoding));
  }
};

}  // namespace tandor
