/*
 * Builds each client message as a finished byte block and keeps no state, so the caller decides
 * when and whether to send it. Pointer, command and resize messages are laid out here with their
 * numbers in big-endian order. Key messages are first mapped to a keysym and then encoded by
 * ClientMessage::keyEvent; strokes and combinations are several such messages joined in one block.
 */
#include "session/framebuffer/RFBClientMessage.h"

#include <algorithm>
#include <cmath>

#include "session/input/KeysymTable.h"
#include "session/wire/ClientMessage.h"

namespace tandor {

namespace {

using platform::Data;

void append(Data& out, const Data& more) { out.insert(out.end(), more.begin(), more.end()); }

// The highest byte comes first: 1024 becomes 00 00 04 00. The shift must be signed, since the loop
// ends when it falls below zero.
void appendBE32(Data& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The field's largest value keeps the offset position within 16 bits, whatever area was given.
std::uint16_t pointerField(double value, double side, double offset) {
  const double limit = std::min(side, 65536 - offset);
  // NaN is tested by itself because it fails every comparison and would reach the integer cast,
  // where the result is undefined.
  if (std::isnan(value) || value < 0) value = 0;
  // For a side of 1024 and offset 17, 2000 becomes 1023 and is sent as 1040. A side of 0 would
  // give -1, so the maximum holds it at 0 and only the offset is sent.
  if (value >= limit) value = std::max(0.0, limit - 1);
  return static_cast<std::uint16_t>(static_cast<int>(value + offset));
}

constexpr std::uint32_t kKeysymOption = 0xFFE9;  // Alt_L
constexpr std::uint32_t kKeysymMeta = 0xFFE7;    // Meta_L

}  // namespace

// Six bytes, with only the low eight bits of the mask kept. A y of 300 becomes 317 and goes out as
// 01 3D.
Data RFBClientMessage::pointerEvent(double x, double y, std::uint32_t buttonMask, platform::Size area) {
  std::uint16_t px = pointerField(x, area.width, 4.0), py = pointerField(y, area.height, 17.0);
  return {kMsgPointerEvent,
          static_cast<std::uint8_t>(buttonMask),
          static_cast<std::uint8_t>(px >> 8),
          static_cast<std::uint8_t>(px),
          static_cast<std::uint8_t>(py >> 8),
          static_cast<std::uint8_t>(py)};
}

Data RFBClientMessage::keyEvent(std::uint16_t code, bool down) {
  return ClientMessage::keyEvent(down, KeysymTable::keysymForSpecialKey(code));
}

// An unknown flag gives an empty block, which the sender must recognise and not write.
Data RFBClientMessage::modifierEvent(std::uint32_t flag, bool down) {
  auto keysym = KeysymTable::keysymForModifier(flag);
  return keysym ? ClientMessage::keyEvent(down, *keysym) : Data{};
}

Data RFBClientMessage::keyStroke(std::uint32_t keysym) {
  Data out = ClientMessage::keyEvent(true, keysym);
  append(out, ClientMessage::keyEvent(false, keysym));
  return out;
}

Data RFBClientMessage::keyDown(std::uint32_t keysym) { return ClientMessage::keyEvent(true, keysym); }

Data RFBClientMessage::arrowKey(std::uint32_t direction) {
  // The table follows the direction numbers, not the keysym order: direction 3 takes index 2,
  // 0xFF54.
  static constexpr std::uint32_t kArrows[] = {0xFF51, 0xFF52, 0xFF54, 0xFF53};  // left, up, down, right
  return keyDown(direction >= 1 && direction <= 4 ? kArrows[direction - 1] : 0);
}

Data RFBClientMessage::cmdOptEsc() {
  Data out;
  for (std::uint32_t k : {kKeysymOption, kKeysymMeta, kKeysymEscape}) append(out, ClientMessage::keyEvent(true, k));
  for (std::uint32_t k : {kKeysymEscape, kKeysymMeta, kKeysymOption}) append(out, ClientMessage::keyEvent(false, k));
  return out;
}

Data RFBClientMessage::command(std::string_view text) {
  bool ascii = true;
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
  // ASCII.
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  Data out{kMsgCommand};
  appendBE32(out, ascii ? static_cast<std::uint32_t>(text.size()) : 0);
  if (ascii) out.insert(out.end(), text.begin(), text.end());
  return out;
}

Data RFBClientMessage::resize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  Data out{kMsgResize, 0, 0, 0};
  // Negative values travel as two's complement, so -1 is FF FF FF FF.
  for (std::int32_t v : {x, y, width, height}) appendBE32(out, static_cast<std::uint32_t>(v));
  return out;
}

}  // namespace tandor
