/*
 * Checks that the MP3 parser reports the right frames however its input is cut up. Three of the
 * tests go through parseInPieces, which hands a stream over in random lengths and gathers what the
 * format and packet callbacks deliver, so that the result can be compared byte for byte with the
 * frames the stream was built from. Those streams end in an extra closing frame that is itself
 * reported, hence the packet counts of one more than expected. The last test calls the parser
 * directly to cover an empty first call.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/audio/Mp3StreamParser.h"
#include "tests/support/AudioFixtures.h"

using namespace platform;
using audiotest::Bytes;
using audiotest::SilentFrame;
using audiotest::silentFrame;

namespace {

// Feeds `stream` to a parser in pieces of random length and keeps what it reports.
struct ParsedStream {
  std::vector<AudioStreamBasicDescription> formats;
  std::vector<Bytes> packets;
  // Runs parallel to packets: entry i is the sample frame count the parser gave for packet i.
  std::vector<std::uint32_t> frames;
};

// The callbacks write into parsed by reference, so it is declared before the parser. The same seed
// repeats the same cuts with a given standard library.
ParsedStream parseInPieces(const Bytes& stream, unsigned seed, std::size_t maxPiece) {
  ParsedStream parsed;
  Mp3StreamParser parser([&](const AudioStreamBasicDescription& format) { parsed.formats.push_back(format); },
                         [&](std::uint32_t numberBytes, std::uint32_t numberPackets, const std::uint8_t* data,
                             const AudioStreamPacketDescription* descriptions) {
                           // A fatal assertion here leaves just the callback, not parseInPieces,
                           // so feeding goes on after a failure and the callers check the totals
                           // again.
                           ASSERT_EQ(parsed.formats.size(), 1u) << "format reported before the packets";
                           for (std::uint32_t i = 0; i < numberPackets; ++i) {
                             const auto& d = descriptions[i];
                             ASSERT_LE(d.startOffset + d.dataByteSize, numberBytes);
                             // Copies the bytes out, because the pointer is used solely within the
                             // callback and the comparison comes after parsing.
                             parsed.packets.emplace_back(data + d.startOffset, data + d.startOffset + d.dataByteSize);
                             parsed.frames.push_back(d.variableFramesInPacket);
                           }
                         });
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pieceLength(1, maxPiece);
  for (std::size_t at = 0; at < stream.size();) {
    // The last piece is cut to what remains. A piece is at least one byte long, so the loop always
    // advances.
    std::size_t n = std::min(pieceLength(random), stream.size() - at);
    parser.parseBytes(stream.data() + at, n);
    at += n;
  }
  return parsed;
}

}  // namespace

TEST(Mp3StreamParser, EncodedToneFedInRandomPiecesGivesEveryPacketOnceInOrder) {
  auto packets = audiotest::encodeToneMp3(0.5, 440.0, 44100, 2, 128000);
  // Half a second is 22050 samples, about 19 frames of 1152, so a much lower count would mean the
  // encoder gave too little to test with.
  ASSERT_GT(packets.size(), 10u);
  // A trailing header lets the parser confirm the last real frame as it would in a live stream.
  auto stream = audiotest::concatenate(packets);
  auto closing = silentFrame({.mono = false});
  stream.insert(stream.end(), closing.begin(), closing.end());

  for (unsigned seed : {1u, 2u, 3u}) {
    // A limit of 1 feeds single bytes and 7 splits headers and bodies; at 128 kbit/s a frame is
    // about 418 bytes, so 700 can span a frame boundary and 5000 can carry several frames in one
    // call.
    for (std::size_t maxPiece : {std::size_t{1}, std::size_t{7}, std::size_t{700}, std::size_t{5000}}) {
      auto parsed = parseInPieces(stream, seed, maxPiece);
      ASSERT_EQ(parsed.formats.size(), 1u);
      EXPECT_EQ(parsed.formats[0], (AudioStreamBasicDescription{44100, AudioFormatId::MpegLayer3, 1152, 2}));
      ASSERT_EQ(parsed.packets.size(), packets.size() + 1) << "seed " << seed << ", pieces up to " << maxPiece;
      for (std::size_t i = 0; i < packets.size(); ++i) ASSERT_EQ(parsed.packets[i], packets[i]) << "packet " << i;
    }
  }
}

TEST(Mp3StreamParser, TagsJunkAndFreeFormatDoNotDerailIt) {
  // An ID3v2 tag (600 bytes, syncsafe size 590) that carries a run of frames of its own, as an
  // embedded sound would: only skipping the whole tag keeps them out.
  Bytes tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 4, 78};
  for (int i = 0; i < 2; ++i) {
    auto embedded = silentFrame();
    // Marks the embedded frames with a value that the real frames, numbered 0 to 11, do not use.
    embedded[10] = 0xEE;
    tag.insert(tag.end(), embedded.begin(), embedded.end());
  }
  // Pads to the length the header declares: 4 * 128 + 78 = 590, plus the ten header bytes. With
  // another total the first real frame would not start where the tag ends.
  tag.resize(600, 0);
  // Junk with a lone header in it: no frame follows it at its size, so it must not count.
  Bytes junk = {0x00, 0xFF, 0x12, 0x34, 0xFF, 0xFB, 0x50, 0xC0, 0x01, 0xFF};

  struct Case {
    const char* name;
    SilentFrame frame;
    bool tag;
    bool junkBetween;
    AudioStreamBasicDescription format;
  };
  const Case cases[] = {
      {"MPEG-1 with tag", {}, true, false, {44100, AudioFormatId::MpegLayer3, 1152, 1}},
      {"MPEG-1 with junk", {}, false, true, {44100, AudioFormatId::MpegLayer3, 1152, 1}},
      {"MPEG-2 stereo, tag and junk",
       {.version = 2, .bitrateIndex = 8, .rateIndex = 1, .mono = false},
       true,
       true,
       {24000, AudioFormatId::MpegLayer3, 576, 2}},
      {"free format",
       {.bitrateIndex = 0, .freeFormatSize = 300},
       false,
       false,
       {44100, AudioFormatId::MpegLayer3, 1152, 1}},
      {"free format with tag and junk",
       {.bitrateIndex = 0, .freeFormatSize = 300},
       true,
       true,
       {44100, AudioFormatId::MpegLayer3, 1152, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> frames;
    Bytes stream = c.tag ? tag : Bytes{};
    for (int i = 0; i < 12; ++i) {
      SilentFrame f = c.frame;
      // Frames 1, 4, 7 and 10 are padded, so frame lengths vary within one stream, in free format
      // too.
      f.padding = i % 3 == 1;
      auto frame = silentFrame(f);
      frame[10] = static_cast<std::uint8_t>(i);  // tells the frames apart
      frames.push_back(frame);
      stream.insert(stream.end(), frame.begin(), frame.end());
      // Junk once in the middle: the parser loses the beat and must find it again.
      if (c.junkBetween && i == 5) stream.insert(stream.end(), junk.begin(), junk.end());
    }
    auto closing = silentFrame(c.frame);
    stream.insert(stream.end(), closing.begin(), closing.end());

    auto parsed = parseInPieces(stream, 7, 97);
    ASSERT_EQ(parsed.formats.size(), 1u);
    EXPECT_EQ(parsed.formats[0], c.format);
    // Twelve frames and the closing one. A frame taken from the tag or from the junk's lone header
    // would raise the count, and one lost while finding the beat again would lower it.
    ASSERT_EQ(parsed.packets.size(), frames.size() + 1);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(parsed.packets[i], frames[i]) << "frame " << i;
    EXPECT_EQ(parsed.frames[0], c.format.framesPerPacket);
  }
}

TEST(Mp3StreamParser, NoiseAloneGivesNoPackets) {
  std::mt19937 random(5);
  // Eleven set bits in a row start at about one byte in 2048, so this much noise holds roughly a
  // hundred false sync marks that the parser has to reject.
  Bytes noise(200000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  auto parsed = parseInPieces(noise, 5, 1000);
  EXPECT_TRUE(parsed.packets.empty());
  EXPECT_TRUE(parsed.formats.empty());
}

TEST(Mp3StreamParser, NoBytesBeforeTheFirstAreNothingToParse) {
  int reports = 0;
  Mp3StreamParser parser(
      [&](const AudioStreamBasicDescription&) { ++reports; },
      [&](std::uint32_t, std::uint32_t, const std::uint8_t*, const AudioStreamPacketDescription*) { ++reports; });
  parser.parseBytes(nullptr, 0);
  auto frame = silentFrame({.mono = false});
  parser.parseBytes(frame.data(), frame.size());
  // The second copy puts a header right where the first frame ends, which lets the parser confirm
  // the first.
  parser.parseBytes(frame.data(), frame.size());
  EXPECT_GT(reports, 0) << "the stream still parses after the empty call";
}
