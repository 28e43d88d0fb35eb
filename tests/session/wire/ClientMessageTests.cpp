/*
 * Checks the messages that ClientMessage builds against byte lists written out by hand, so a
 * change in layout, byte order or rounding shows up as a differing row. One table holds pairs of
 * built and expected bytes, and a loop compares them under a trace that names the row. A second
 * test passes coordinates that have no 16-bit value. The builders are called directly, with no
 * connection or session behind them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "session/wire/ClientMessage.h"

using namespace tandor;
using platform::Data;

namespace {

// Copies the characters one for one and adds no terminator, so "abc" gives three bytes and the
// chunk rows expect a length of 3.
Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

// Joins the parts in the order given, which lets the multi-touch row show its 4-byte header and
// each 12-byte touch on a line of its own.
Data concat(std::initializer_list<Data> parts) {
  Data out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace

TEST(ClientMessageTest, EveryTypeEncodesToItsExactBytes) {
  const Data payload = bytesOf("abc");
  // At scale 2.0 the first touch gives 10 * 2 + 2 = 22 (0x16) and 20 * 2 + 17 = 57 (0x39). The
  // second gives 1.75 * 2 + 2 = 5.5, cut to 5, and 17 (0x11). Its id has four different bytes, so
  // a wrong byte order would show.
  const TouchRecord touches[] = {{7, 10.0, 20.0, kTouchDown}, {0x01020304, 1.75, 0.0, kTouchUp}};
  struct Case {
    const char* what;
    // Filled while the table is being initialised, so all builders have run before the loop sets
    // its first trace.
    Data actual;
    Data expected;
  };
  // In the relative pointer row 3.9 * 1.5 = 5.85 is cut to 5, and -2.0 * 1.5 = -3 is sent in two's
  // complement as 0xFFFD, with no offset added. In the last resize row 1026 + 2 = 1028 (0x0404)
  // and 1027 + 3 = 1030 (0x0406).
  const Case cases[] = {
      {"key down", ClientMessage::keyEvent(true, 0xff0d), {4, 1, 0, 0, 0x00, 0x00, 0xff, 0x0d}},
      {"key up", ClientMessage::keyEvent(false, 0x61), {4, 0, 0, 0, 0, 0, 0, 0x61}},
      {"action key", ClientMessage::actionKey(true, 0x01020304), {18, 1, 0, 0, 1, 2, 3, 4}},
      // x * 2.0 + 2.0 and y * 2.0 + 17.0, truncated.
      {"pointer", ClientMessage::pointerEvent(1, 100.7, 50.2, 2.0), {5, 1, 0x00, 0xCB, 0x00, 0x75}},
      // Clamped to 1023 before scaling: 1023 * 2 + 2 = 2048; -5 becomes 0, sent as 2 and 17.
      {"pointer at 2000", ClientMessage::pointerEvent(0, 2000, 2000, 2.0), {5, 0, 0x08, 0x00, 0x08, 0x0F}},
      {"pointer at -5", ClientMessage::pointerEvent(0, -5, -5, 2.0), {5, 0, 0x00, 0x02, 0x00, 0x11}},
      // 1023 * 1.5 + 2 = 1536.5, truncated.
      {"pointer at 1024, scale 1.5", ClientMessage::pointerEvent(4, 1024, 0, 1.5), {5, 4, 0x06, 0x00, 0x00, 0x11}},
      {"relative pointer", ClientMessage::relativePointer(0, 3.9, -2.0, 1.5), {19, 0, 0x00, 0x05, 0xFF, 0xFD}},
      {"ping", ClientMessage::ping(), {10}},
      {"command", ClientMessage::command("go"), {11, 0, 0, 0, 2, 'g', 'o'}},
      // Five characters, one of them two bytes long in UTF-8: n counts bytes.
      {"command length in bytes",
       ClientMessage::command("caf\xc3\xa9!"),
       {11, 0, 0, 0, 6, 'c', 'a', 'f', 0xc3, 0xa9, '!'}},
      {"empty command", ClientMessage::command(""), {11, 0, 0, 0, 0}},
      {"resize 1024x768", ClientMessage::resize(0, 0, 1024, 768), {12, 0, 0, 0, 0,    0,    0, 0, 0,    0,
                                                                   0,  0, 0, 0, 0x04, 0x00, 0, 0, 0x03, 0x00}},
      // The remainder by 4 is added: 1023 + 3 = 1026, 1025 + 1 = 1026.
      {"resize 1023x1025", ClientMessage::resize(1, 2, 1023, 1025), {12, 0, 0, 0, 0,    0,    0, 1, 0,    0,
                                                                     0,  2, 0, 0, 0x04, 0x02, 0, 0, 0x04, 0x02}},
      {"resize 1026x1027", ClientMessage::resize(0, 0, 1026, 1027), {12, 0, 0, 0, 0,    0,    0, 0, 0,    0,
                                                                     0,  0, 0, 0, 0x04, 0x04, 0, 0, 0x04, 0x06}},
      {"orientation", ClientMessage::orientation(3), {20, 0, 0, 0, 0, 0, 0, 3}},
      {"upload start", ClientMessage::uploadStart(), {13}},
      {"upload chunk", ClientMessage::uploadChunk(payload), {14, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}},
      {"upload end", ClientMessage::uploadEnd(), {15}},
      {"image upload start", ClientMessage::imageUploadStart(), {22}},
      {"image upload chunk", ClientMessage::imageUploadChunk(payload), {23, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'}},
      {"image upload end", ClientMessage::imageUploadEnd(), {24}},
      {"proxy data",
       ClientMessage::proxyData(0x11223344, payload),
       {16, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 3, 'a', 'b', 'c'}},
      {"dns reply",
       ClientMessage::dnsReply(53000, payload),
       {21, 0, 0, 0, 0, 0, 0xCF, 0x08, 0, 0, 0, 3, 'a', 'b', 'c'}},
      // Header: type, one zero byte, BE16 k; then per touch BE32 id, BE16 x, BE16 y, BE32 state.
      {"multi-touch", ClientMessage::multiTouch(touches, 2.0),
       concat({{17, 0, 0, 2},
               {0, 0, 0, 7, 0x00, 0x16, 0x00, 0x39, 0x00, 0x01, 0x00, 0x06},
               {1, 2, 3, 4, 0x00, 0x05, 0x00, 0x11, 0x00, 0x04, 0x00, 0x00}})},
      {"multi-touch without touches", ClientMessage::multiTouch({}, 2.0), {17, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(ClientMessageTest, CoordinatesThatAreNotNumbersDoNotBreakTheMessage) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Not-a-number must give the same bytes as coordinate 0, that is 2 and 17. The parentheses
  // around the Data value keep the preprocessor from taking its commas as macro argument
  // separators.
  EXPECT_EQ(ClientMessage::pointerEvent(0, nan, nan, 2.0), (Data{5, 0, 0x00, 0x02, 0x00, 0x11}));
  // 1e12 is far outside 16 bits, so only the size is pinned: two single bytes and two 16-bit
  // values.
  EXPECT_EQ(ClientMessage::relativePointer(0, 1e12, nan, 2.0).size(), 6u);
}
