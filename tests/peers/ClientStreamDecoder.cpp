/*
 * Turns a byte stream that arrives in arbitrary pieces into a text header and a list of messages.
 * feed collects bytes in buffer_, cuts off the header once its empty line is there, then calls
 * decodeOne until it answers 0. decodeOne walks the list of field kinds that layoutFor gives for
 * the type byte, reading through a Cursor, and stores a message only when its last field is
 * complete. A partial message leaves buffer_ untouched, so the next feed decodes it again from its
 * type byte.
 */
#include "tests/peers/ClientStreamDecoder.h"

namespace peers {
namespace {

constexpr std::uint32_t kMaxDataLength = 16 * 1024 * 1024;

// The layouts by type: a list of field kinds after the type byte.
enum class Field { Byte, Zero, BE16, BE32, Length, Touches };

// Answers a pointer to a static list, which stays valid after the call. nullptr means an unknown
// type, while an empty list is a known message made of the type byte alone.
const std::vector<Field>* layoutFor(std::uint8_t type) {
  using F = Field;
  static const std::vector<Field> key{F::Byte, F::Zero, F::Zero, F::BE32};
  static const std::vector<Field> pointer{F::Byte, F::BE16, F::BE16};
  static const std::vector<Field> none{};
  static const std::vector<Field> command{F::Length};
  static const std::vector<Field> resize{F::Zero, F::Zero, F::Zero, F::BE32, F::BE32, F::BE32, F::BE32};
  static const std::vector<Field> chunk{F::Zero, F::Zero, F::Zero, F::Length};
  static const std::vector<Field> relay{F::Zero, F::Zero, F::Zero, F::BE32, F::Length};
  static const std::vector<Field> touches{F::Zero, F::Touches};
  static const std::vector<Field> orientation{F::Zero, F::Zero, F::Zero, F::BE32};
  switch (type) {
    case 4:
    case 18: return &key;
    case 5:
    case 19: return &pointer;
    case 10:
    case 13:
    case 15:
    case 22:
    case 24: return &none;
    case 11: return &command;
    case 12: return &resize;
    case 14:
    case 23: return &chunk;
    case 16:
    case 21: return &relay;
    case 17: return &touches;
    case 20: return &orientation;
    default: return nullptr;
  }
}

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  // decodeOne asks this before each read, which keeps position_ within the size; past it the
  // unsigned subtraction would wrap and answer true.
  bool has(std::size_t count) const { return bytes_.size() - position_ >= count; }
  std::uint32_t take(std::size_t count) {
    std::uint32_t value = 0;
    // Big-endian: the bytes 01 02 give 1 * 256 + 2 = 258. The cast keeps a byte above 7F from
    // being sign-extended into the higher bits.
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_++]);
    return value;
  }
  std::string takeBytes(std::size_t count) {
    std::string out(bytes_.substr(position_, count));
    position_ += count;
    return out;
  }
  std::size_t position() const { return position_; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::string describe(const ReceivedMessage& message) {
  std::string out = "type " + std::to_string(message.type) + " [";
  for (std::size_t i = 0; i < message.fields.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(message.fields[i]);
  }
  out += ']';
  if (!message.data.empty()) out += ' ' + message.data;
  return out;
}

void ClientStreamDecoder::feed(std::string_view bytes) {
  if (!error_.empty()) return;
  buffer_.append(bytes);
  if (!header_) {
    auto end = buffer_.find("\n\n");
    if (end == std::string::npos) return;
    header_ = buffer_.substr(0, end + 2);
    buffer_.erase(0, end + 2);
  }
  while (error_.empty()) {
    // A decoded message uses at least its type byte, so 0 is free to mean "stop", for want of
    // bytes or after an error.
    std::size_t used = decodeOne();
    if (used == 0) break;
    buffer_.erase(0, used);
  }
}

std::size_t ClientStreamDecoder::decodeOne() {
  Cursor cursor(buffer_);
  if (!cursor.has(1)) return 0;
  ReceivedMessage message;
  message.type = static_cast<std::uint8_t>(cursor.take(1));
  const auto* layout = layoutFor(message.type);
  if (!layout) {
    error_ = "unknown message type " + std::to_string(message.type);
    return 0;
  }
  for (Field field : *layout) {
    switch (field) {
      case Field::Byte:
      case Field::Zero: {
        if (!cursor.has(1)) return 0;
        auto value = cursor.take(1);
        if (field == Field::Byte) {
          message.fields.push_back(value);
        } else if (value != 0) {
          // The message holds just the fields before the fault: type 4 followed by 1, 0, 7 reports
          // "non-zero padding in type 4 [1]".
          error_ = "non-zero padding in " + describe(message);
          return 0;
        }
        break;
      }
      case Field::BE16:
        if (!cursor.has(2)) return 0;
        message.fields.push_back(cursor.take(2));
        break;
      case Field::BE32:
        if (!cursor.has(4)) return 0;
        message.fields.push_back(cursor.take(4));
        break;
      case Field::Length: {
        if (!cursor.has(4)) return 0;
        auto length = cursor.take(4);
        // Tested before waiting for the data, so that an oversized length fails at once instead of
        // holding up the stream until that many bytes arrive.
        if (length > kMaxDataLength) {
          error_ = "oversized length " + std::to_string(length) + " in " + describe(message);
          return 0;
        }
        message.fields.push_back(length);
        if (!cursor.has(length)) return 0;
        message.data = cursor.takeBytes(length);
        break;
      }
      case Field::Touches: {
        if (!cursor.has(2)) return 0;
        auto count = cursor.take(2);
        message.fields.push_back(count);
        // A touch takes 4 + 2 + 2 + 4 = 12 bytes: two touches need 24 and leave 1 + 2 * 4 = 9
        // numbers in fields.
        if (!cursor.has(std::size_t{count} * 12)) return 0;
        for (std::uint32_t i = 0; i < count; ++i) {
          message.fields.push_back(cursor.take(4));
          message.fields.push_back(cursor.take(2));
          message.fields.push_back(cursor.take(2));
          message.fields.push_back(cursor.take(4));
        }
        break;
      }
    }
  }
  messages_.push_back(std::move(message));
  return cursor.position();
}

std::vector<std::pair<std::string, std::string>> ClientStreamDecoder::headerLines() const {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!header_) return lines;
  std::size_t start = header_->find('\n') + 1;  // after the request line
  while (start < header_->size()) {
    auto end = header_->find('\n', start);
    std::string line = header_->substr(start, end - start);
    start = end + 1;
    if (line.empty()) break;
    // A line without a colon becomes a key with an empty value. Spaces are kept: "a: b" gives "a"
    // and " b".
    auto colon = line.find(':');
    lines.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 1));
  }
  return lines;
}

}  // namespace peers
