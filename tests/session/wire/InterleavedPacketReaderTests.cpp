/*
 * Feeds a byte stream of framed packets to InterleavedPacketReader and compares what its handler
 * receives with a list of expected events. The helpers build packets, cut a stream at chosen
 * offsets and record the callbacks as strings. The main stream is fed whole, byte by byte, in
 * random pieces and with a limit on packets per call, and must give the same events each time.
 * Other tests cover bad packets, malformed text and a stop requested from inside a callback, after
 * which the reader must hand on nothing more.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "session/wire/InterleavedPacketReader.h"
#include "tests/support/WireBytes.h"

using namespace tandor;
using Status = InterleavedPacketReader::Status;

namespace {

// Frames a payload as one channel byte, a big-endian 16-bit length and the bytes themselves:
// packet(3, "sk") is 3, 0, 2, 's', 'k'. The length field holds at most 65535, so a longer payload
// would get a header that does not match it.
std::string packet(std::uint8_t channel, const std::string& payload) {
  std::string out{static_cast<char>(channel), static_cast<char>(payload.size() >> 8),
                  static_cast<char>(payload.size() & 0xFF)};
  return out + payload;
}

using testsupport::be32;

// Each byte is 7 more than the one before, modulo 256, so the sequence repeats only after 256
// bytes. A dropped, doubled or swapped byte therefore changes the recorded text.
std::string pattern(std::size_t size, char seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7);
  return out;
}

std::string text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Records what the reader hands on. Pieces of the same stream that follow one another are
// joined, so that feeding the same bytes in other pieces must give the same events.
struct Recorder : InterleavedPacketHandler {
  std::vector<std::string> events;
  std::size_t largestPiece = 0;
  // Once set it stays set, so one check at the end covers the whole stream.
  bool emptyPiece = false;
  // Runs inside commandReceived, after the command has been recorded, so a test can call back into
  // the reader while feed is still on the stack.
  std::function<void()> onCommand;

  // Appends to the last event when that one has the same kind. For relay data the kind includes
  // the id and a colon, so ids 7 and 8 are kept apart. Two packets in a row on one stream merge as
  // well, which means packet boundaries within a stream are not checked here.
  void piece(const std::string& kind, std::span<const std::uint8_t> bytes) {
    largestPiece = std::max(largestPiece, bytes.size());
    emptyPiece = emptyPiece || bytes.empty();
    if (!events.empty() && events.back().starts_with(kind)) {
      events.back() += text(bytes);
    } else {
      events.push_back(kind + text(bytes));
    }
  }
  void drawStartReceived() override { events.push_back("draw"); }
  void audioReceived(std::span<const std::uint8_t> bytes) override { piece("audio:", bytes); }
  void videoReceived(std::span<const std::uint8_t> bytes) override { piece("video:", bytes); }
  void proxyDataReceived(std::uint32_t id, std::span<const std::uint8_t> bytes) override {
    piece("proxy " + std::to_string(id) + ":", bytes);
  }
  void commandReceived(const std::string& command) override {
    events.push_back("command:" + command);
    if (onCommand) onCommand();
  }
  // A datagram is recorded as an event of its own and never joined, so one delivered in parts
  // would make the lists differ.
  void dnsRequestReceived(std::uint32_t port, std::span<const std::uint8_t> datagram) override {
    events.push_back("dns " + std::to_string(port) + ":" + text(datagram));
  }
};

using testsupport::bytesOf;

// Feeds `stream` cut at the given offsets; answers the last status.
Status feedInPieces(InterleavedPacketReader& reader, const std::string& stream, std::vector<std::size_t> cuts) {
  Status status = Status::Reading;
  std::size_t start = 0;
  cuts.push_back(stream.size());
  for (std::size_t cut : cuts) {
    status = reader.feed(bytesOf(stream).subspan(start, cut - start));
    start = cut;
  }
  return status;
}

// Gives 1 to size - 1; feedInPieces adds the end itself. A size of 3 gives 1 and 2, hence three
// pieces of one byte.
std::vector<std::size_t> everyByte(std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < size; ++i) cuts.push_back(i);
  return cuts;
}

// The seed is fixed, so a run can be repeated with the same standard library. Steps of 1 to 5000
// bytes put cuts inside headers as well as inside long payloads.
std::vector<std::size_t> randomCuts(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> step(1, 5000);
  std::vector<std::size_t> cuts;
  for (std::size_t at = step(random); at < size; at += step(random)) cuts.push_back(at);
  return cuts;
}

// 65535 is the largest size the length field can carry. These constants must stay above
// recordedStream, since objects in one source file are initialised from top to bottom.
const std::string video1 = pattern(65535, 'v');
const std::string video2 = pattern(1000, 'w');
const std::string audio = pattern(300, 'a');
// 1500 bytes is the largest datagram accepted; the bad-packet table uses 1501.
const std::string datagram = pattern(1500, 'd');

// A recorded server stream with every channel and the boundary sizes.
const std::string recordedStream = packet(1, "") + packet(3, "sk") + packet(2, audio) + packet(4, video1) +
                                   packet(4, video2) + packet(6, be32(7) + "hello") + packet(6, be32(8)) +
                                   packet(7, be32(53000) + datagram) + packet(7, be32(9)) + packet(3, "caf\xc3\xa9") +
                                   packet(3, "") + packet(1, "xyz") + packet(6, be32(0xFFFFFFFF) + "!");

// Shorter than the list of packets: both video packets join into one event, and the relay packet
// for id 8, which holds only its id, leaves none. The datagram for port 9 is empty but is still
// reported. A payload on channel 1, here "xyz", does not change the "draw" event.
const std::vector<std::string> recordedEvents = {
    "draw",
    "command:sk",
    "audio:" + audio,
    "video:" + video1 + video2,
    "proxy 7:hello",
    "dns 53000:" + datagram,
    "dns 9:",
    "command:caf\xc3\xa9",
    "command:",
    "draw",
    "proxy 4294967295:!",
};

}  // namespace

TEST(InterleavedPacketReaderTest, SameEventsHoweverTheStreamIsCut) {
  struct Case {
    const char* what;
    std::vector<std::size_t> cuts;
  };
  std::vector<Case> cases = {{"whole", {}}, {"byte by byte", everyByte(recordedStream.size())}};
  for (unsigned seed = 1; seed <= 5; ++seed)
    cases.push_back({"random pieces", randomCuts(recordedStream.size(), seed)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder recorder;
    InterleavedPacketReader reader(recorder);
    EXPECT_EQ(feedInPieces(reader, recordedStream, c.cuts), Status::Reading);
    EXPECT_EQ(recorder.events, recordedEvents);
    // No piece may be larger than the payload of one packet, even when the whole stream arrives in
    // one call.
    EXPECT_LE(recorder.largestPiece, 65535u);
    EXPECT_FALSE(recorder.emptyPiece);
  }
}

TEST(InterleavedPacketReaderTest, PiecesAreHandedOnAsTheyArrive) {
  Recorder recorder;
  InterleavedPacketReader reader(recorder);
  std::string stream = packet(4, "0123456789") + packet(3, "hk");
  // Three header bytes and four of the ten payload bytes, so "0123" must come out although the
  // packet is incomplete.
  reader.feed(bytesOf(stream.substr(0, 7)));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"video:0123"});
  // A command is handed on only once complete.
  reader.feed(bytesOf(stream.substr(7, 9)));
  // The nine bytes were the six remaining video bytes and the three header bytes of the command,
  // whose text has not begun.
  EXPECT_EQ(recorder.events, std::vector<std::string>{"video:0123456789"});
  reader.feed(bytesOf(stream.substr(16)));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"video:0123456789", "command:hk"}));
}

TEST(InterleavedPacketReaderTest, ABoundedFeedStopsAfterItsPacketsAndTheRestGivesTheSameEvents) {
  for (std::size_t perCall : {1u, 2u, 5u}) {
    SCOPED_TRACE(perCall);
    Recorder recorder;
    InterleavedPacketReader reader(recorder);
    auto rest = bytesOf(recordedStream);
    std::size_t calls = 0;
    while (!rest.empty()) {
      // Set afresh for each call. The loop moves on by what is reported in taken, not by a packet
      // count.
      std::size_t packets = perCall, taken = 0;
      const std::size_t before = recorder.events.size();
      ASSERT_EQ(reader.feedUpTo(rest, packets, taken), Status::Reading);
      EXPECT_LE(recorder.events.size() - before, perCall + 1) << "a piece of a streamed packet may come along";
      rest = rest.subspan(taken);
      // Ends the test instead of looping for ever if a call takes no bytes.
      ASSERT_LT(++calls, recordedStream.size()) << "no progress";
    }
    std::size_t packets = perCall, taken = 0;
    reader.feedUpTo({}, packets, taken);  // the last packet's end
    EXPECT_EQ(recorder.events, recordedEvents);
  }
}

TEST(InterleavedPacketReaderTest, BadPacketsEndReadingWithPacketError) {
  struct Case {
    const char* what;
    std::string bad;
  };
  // The relay and DNS rows fall short of the 4-byte number that starts their payload, or, in the
  // last row, exceed the datagram limit by one byte.
  const Case cases[] = {
      {"channel 0", packet(0, "x")},
      {"channel 5", packet(5, "x")},
      {"channel 8", packet(8, "")},
      {"channel 255", packet(255, "x")},
      {"relay packet shorter than its id", packet(6, "abc")},
      {"empty relay packet", packet(6, "")},
      {"DNS packet shorter than its port", packet(7, "ab")},
      {"DNS datagram over 1500 bytes", packet(7, be32(53) + pattern(1501, 'x'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What follows the bad packet would otherwise read as a command.
    std::string stream = packet(3, "sk") + c.bad + packet(3, "hk");
    for (bool byteByByte : {false, true}) {
      Recorder recorder;
      InterleavedPacketReader reader(recorder);
      auto cuts = byteByByte ? everyByte(stream.size()) : std::vector<std::size_t>{};
      EXPECT_EQ(feedInPieces(reader, stream, cuts), Status::PacketError);
      // The good packet in front must have been delivered, and nothing from the bad one or from
      // the one behind it.
      EXPECT_EQ(recorder.events, std::vector<std::string>{"command:sk"});
      // The error is lasting: a well-formed packet in a later call gets the same status and adds
      // no event.
      EXPECT_EQ(reader.feed(bytesOf(packet(3, "rm"))), Status::PacketError);
      EXPECT_EQ(recorder.events.size(), 1u);
    }
  }
}

TEST(InterleavedPacketReaderTest, MalformedCommandTextIsMadeValid) {
  Recorder recorder;
  InterleavedPacketReader reader(recorder);
  // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, while the
  // characters around it are kept.
  reader.feed(bytesOf(packet(3, "mg\xff!")));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"command:mg\xef\xbf\xbd!"});
}

TEST(InterleavedPacketReaderTest, StoppingFromAHandlerDropsTheRest) {
  Recorder recorder;
  InterleavedPacketReader reader(recorder);
  // Stops the reader while feed is still working through the same buffer. The draw packet behind
  // the command must then be dropped, and feed must return Stopped.
  recorder.onCommand = [&] { reader.stop(); };
  EXPECT_EQ(reader.feed(bytesOf(packet(3, "ve") + packet(1, ""))), Status::Stopped);
  EXPECT_EQ(reader.feed(bytesOf(packet(1, ""))), Status::Stopped);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"command:ve"});
}
