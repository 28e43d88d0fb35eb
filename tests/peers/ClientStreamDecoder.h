#pragma once
// The rendering server's view of what a device sends: the text header (up to its empty line),
// then binary client messages, each decoded by its type byte into its numeric fields and data.
// Bytes may arrive in any pieces. Written from the wire layouts alone, so that it checks the
// device's encoders rather than repeating them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace peers {

struct ReceivedMessage {
  std::uint8_t type = 0;
  // The layout's numbers in wire order, unsigned:
  //   4, 18 key: down, code          5 pointer, 19 relative: mask, x, y
  //   11 command, 14, 23 chunk: n    12 resize: x, y, width, height       20 orientation: value
  //   16 relay, 21 DNS reply: id or port, n
  //   17 multi-touch: k, then id, x, y, state for each touch            10, 13, 15, 22, 24: none
  std::vector<std::uint32_t> fields;
  std::string data;  // command text, chunk or relay bytes
  bool operator==(const ReceivedMessage&) const = default;
};

// "type 11 [5] hello": one line for logs and test failures.
std::string describe(const ReceivedMessage& message);

class ClientStreamDecoder {
 public:
  // Decodes what `bytes` complete. After a decoding error, further bytes are ignored.
  void feed(std::string_view bytes);

  // The header as received, from "GET" through its empty line; nullopt until it is complete.
  const std::optional<std::string>& header() const { return header_; }
  // The header's "key:value" lines in order.
  std::vector<std::pair<std::string, std::string>> headerLines() const;
  const std::vector<ReceivedMessage>& messages() const { return messages_; }
  // Empty, or what was wrong (an unknown type, a non-zero padding byte, an oversized length).
  const std::string& error() const { return error_; }

 private:
  // Decodes one message from the front of the buffer; answers its size, or 0 when incomplete.
  std::size_t decodeOne();

  std::string buffer_;
  std::optional<std::string> header_;
  std::vector<ReceivedMessage> messages_;
  std::string error_;
};

}  // namespace peers
