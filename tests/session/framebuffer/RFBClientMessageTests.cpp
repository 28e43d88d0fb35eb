// The framebuffer engine's client messages, byte for byte.
#include <gtest/gtest.h>

#include "session/framebuffer/RFBClientMessage.h"

namespace tandor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the eight bytes expected of a key message: type 4, the down flag, two zero bytes, then
// the keysym with its highest byte first, so 0xFF0D ends as 00 00 FF 0D.
Bytes key(bool down, std::uint32_t keysym) {
  return {4,
          static_cast<std::uint8_t>(down),
          0,
          0,
          static_cast<std::uint8_t>(keysym >> 24),
          static_cast<std::uint8_t>(keysym >> 16),
          static_cast<std::uint8_t>(keysym >> 8),
          static_cast<std::uint8_t>(keysym)};
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Clamping comes before the offset, so without an area the largest position sent is 1023 + 4 =
// 1027 across and 1023 + 17 = 1040 (0x0410) down.
TEST(RFBClientMessage, PointerIsClampedThenOffsetByFourAndSeventeen) {
  EXPECT_EQ(RFBClientMessage::pointerEvent(100.0, 50.0, 1), (Bytes{0x05, 0x01, 0x00, 0x68, 0x00, 0x43}));
  EXPECT_EQ(RFBClientMessage::pointerEvent(-5, 2000, 0), (Bytes{0x05, 0x00, 0x00, 0x04, 0x04, 0x10}));
  EXPECT_EQ(RFBClientMessage::pointerEvent(1023.9, 0.5, 4), (Bytes{0x05, 0x04, 0x04, 0x03, 0x00, 0x11}));
}

TEST(RFBClientMessage, PointerIsHeldInsideTheRemoteAreaGiven) {
  struct Case {
    double x, y;
    platform::Size area;
    std::uint16_t sentX, sentY;
  };
  // With an area given, the limits are its width and height less one: 1637.5 is held at 1637 and
  // sent as 1641. In the last row 70000 lies inside the area, but 70000 + 4 does not fit two
  // bytes, so 65535 goes out instead of a wrapped value.
  const Case cases[] = {
      {1500, 1900, {1638, 1932}, 1504, 1917},           // a tablet's area: beyond 1023 and kept
      {5000, 5000, {1638, 1932}, 1637 + 4, 1931 + 17},  // at the far edge
      {1637.5, -1, {1638, 1932}, 1641, 17},
      {70000, 70000, {100000, 100000}, 65535, 65535},  // the offset position stays within 16 bits
  };
  for (const auto& c : cases) {
    auto bytes = RFBClientMessage::pointerEvent(c.x, c.y, 0, c.area);
    EXPECT_EQ(bytes[2] << 8 | bytes[3], c.sentX) << c.x;
    EXPECT_EQ(bytes[4] << 8 | bytes[5], c.sentY) << c.y;
  }
}

TEST(RFBClientMessage, KeysGoThroughTheKeysymTable) {
  struct Case {
    std::uint16_t code;
    std::uint32_t keysym;
  };
  // Codes such as 0x1234 and 'a' pass through unchanged, while 13 and 127 become the keysyms of
  // Return and BackSpace.
  for (auto c : {Case{13, 0xFF0D}, Case{0xF704, 0xFFBE}, Case{0x1234, 0x1234}, Case{'a', 'a'}, Case{127, 0xFF08}}) {
    EXPECT_EQ(RFBClientMessage::keyEvent(c.code, true), key(true, c.keysym)) << c.code;
  }
  EXPECT_EQ(RFBClientMessage::keyEvent('a', false), key(false, 'a'));
}

TEST(RFBClientMessage, ModifiersAsTheirKeysymsAndOthersNotAtAll) {
  EXPECT_EQ(RFBClientMessage::modifierEvent(0x10000, true), key(true, 0xFFE5));
  EXPECT_EQ(RFBClientMessage::modifierEvent(0x20000, false), key(false, 0xFFE1));
  // This flag still gives a message, with keysym 0; the next one gives no bytes at all.
  EXPECT_EQ(RFBClientMessage::modifierEvent(0x100000, true), key(true, 0));
  EXPECT_EQ(RFBClientMessage::modifierEvent(0x200000, true), Bytes{});
}

TEST(RFBClientMessage, ArrowsAreKeyDownsAlone) {
  EXPECT_EQ(RFBClientMessage::arrowKey(3), key(true, 0xFF54));
  EXPECT_EQ(RFBClientMessage::arrowKey(1), key(true, 0xFF51));
  EXPECT_EQ(RFBClientMessage::arrowKey(9), key(true, 0));
  EXPECT_EQ(RFBClientMessage::keyStroke(kKeysymEscape), joined({key(true, 0xFF1B), key(false, 0xFF1B)}));
  // The releases mirror the presses, so both modifiers are still down while Escape goes down and
  // up.
  EXPECT_EQ(RFBClientMessage::cmdOptEsc(), joined({key(true, 0xFFE9), key(true, 0xFFE7), key(true, 0xFF1B),
                                                   key(false, 0xFF1B), key(false, 0xFFE7), key(false, 0xFFE9)}));
}

TEST(RFBClientMessage, CommandsTravelAsAscii) {
  EXPECT_EQ(RFBClientMessage::command("mpp3-iphone"),
            (Bytes{0x0B, 0, 0, 0, 0x0B, 'm', 'p', 'p', '3', '-', 'i', 'p', 'h', 'o', 'n', 'e'}));
  // A character outside ASCII empties the whole text: the length is 0, and not even "caf" is sent.
  EXPECT_EQ(RFBClientMessage::command("caf\xC3\xA9"), (Bytes{0x0B, 0, 0, 0, 0}));
  EXPECT_EQ(RFBClientMessage::command(""), (Bytes{0x0B, 0, 0, 0, 0}));
}

TEST(RFBClientMessage, ResizeGoesAsGiven) {
  // Four 32-bit numbers follow the type and three zero bytes, highest byte first: 683 is 0x02AB.
  EXPECT_EQ(RFBClientMessage::resize(7, 10, 1024, 683),
            (Bytes{0x0C, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0x0A, 0, 0, 4, 0, 0, 0, 2, 0xAB}));
}

}  // namespace
}  // namespace tandor
