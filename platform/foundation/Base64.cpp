/*
 * Converts between bytes and Base64 text, four characters to three bytes. Decoding gathers six-bit
 * values into a group and writes its bytes when the group is full or the text ends; encoding packs
 * three bytes into 24 bits and cuts them into four indices of the alphabet. The two directions
 * share only the alphabet's order, which sextet spells out as ranges and must match kAlphabet.
 */
#include "platform/foundation/Base64.h"

namespace platform::base64 {
namespace {
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isSkipped(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
}  // namespace

std::optional<Data> decode(std::string_view text) {
  Data out;
  out.reserve(text.size() / 4 * 3 + 3);
  int group[4];
  int filled = 0;
  // Writes one byte fewer than the characters gathered. "TWE=" gathers 19, 22 and 4: 19 << 2 | 22
  // >> 4 is 77 and (22 & 15) << 4 | 4 >> 2 is 97, which is "Ma".
  auto flush = [&] {
    if (filled >= 2) out.push_back(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
    if (filled >= 3) out.push_back(static_cast<std::uint8_t>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
    if (filled == 4) out.push_back(static_cast<std::uint8_t>(((group[2] & 0x03) << 6) | group[3]));
    filled = 0;
  };
  for (char c : text) {
    if (isSkipped(c)) continue;
    if (c == '=') {
      if (filled == 1) return std::nullopt;
      // Padding does not close the group: characters after it go on filling the same one.
      continue;
    }
    int value = sextet(c);
    if (value < 0) return std::nullopt;
    group[filled++] = value;
    if (filled == 4) flush();
  }
  // A lone character left over cannot make a byte; it is dropped.
  flush();
  return out;
}

std::optional<std::string> decodeToString(std::string_view text) {
  auto bytes = decode(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string encode(std::string_view bytes) {
  // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over its
  // neighbours' bits.
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t remaining = bytes.size() - i;
    // Absent bytes count as zero bits: "M" alone (0x4D) gives indices 19 and 16, then padding,
    // "TQ==".
    std::uint32_t bits = byte(i) << 16;
    if (remaining > 1) bits |= byte(i + 1) << 8;
    if (remaining > 2) bits |= byte(i + 2);
    out.push_back(kAlphabet[(bits >> 18) & 0x3F]);
    out.push_back(kAlphabet[(bits >> 12) & 0x3F]);
    out.push_back(remaining > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=');
    out.push_back(remaining > 2 ? kAlphabet[bits & 0x3F] : '=');
  }
  return out;
}

}  // namespace platform::base64
