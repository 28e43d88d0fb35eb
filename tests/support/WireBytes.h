#pragma once
// Bytes as the session protocols write them, for tests that build or read packets by hand.
#include <cstdint>
#include <span>
#include <string>

namespace testsupport {

// A 32-bit number, most significant byte first.
inline std::string be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// 16 and 32-bit numbers, least significant byte first, as archive formats write them.
inline void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The bytes of a string, as a reader takes them.
inline std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace testsupport
