// A session's video channel is cut into whole access units before the decoder's queue,
// and when the queue is full whole units are dropped up to the next keyframe: whatever the
// pieces, the decoder gets whole pictures, and after a drop none that refers to a dropped one.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <memory>
#include <vector>

#include "session/decoding/AccessUnitGate.h"
#include "tests/session/fixture/VideoFixture.h"

namespace tandor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 36 frames at 12 frames per group: keyframes at 0, 12 and 24.
constexpr int kFrames = 36;
constexpr int kGroup = 12;

// A picture that brightens slowly, so that the encoder places keyframes only where the group
// ends (no scene cut).
const Bytes& stream() {
  static const Bytes bytes =
      videofixture::encode(64, 48, 25, kFrames, videofixture::Container::H264, [](AVFrame& frame, int index) {
        for (int plane = 0; plane < 3; ++plane) {
          const int rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
          const int value = plane == 0 ? 60 + index : 128;
          for (int row = 0; row < rows; ++row)
            std::fill_n(frame.data[plane] + row * frame.linesize[plane], frame.linesize[plane], value);
        }
      });
  return bytes;
}

bool holdsIdrPicture(const Bytes& unit) {
  for (std::size_t at = 0; at + 3 < unit.size(); ++at) {
    if (unit[at] == 0 && unit[at + 1] == 0 && unit[at + 2] == 1 && (unit[at + 3] & 0x1F) == 5) return true;
  }
  return false;
}

// The units the gate hands on; `refuse` says which (by the order offered) the sink refuses.
struct Units {
  explicit Units(
      std::function<bool(int)> refuse = [](int) { return false; }, std::int64_t maxPixels = 1920 * 1080)
      : refuse(std::move(refuse)),
        gate(
            [this](platform::ByteBlock unit) {
              if (this->refuse(offered++)) return false;
              taken.emplace_back(unit.data(), unit.data() + unit.size());
              return true;
            },
            maxPixels) {}
  std::function<bool(int)> refuse;
  AccessUnitGate gate;
  int offered = 0;
  std::vector<Bytes> taken;
};

void feedInPieces(AccessUnitGate& gate, const Bytes& bytes, std::size_t maxPiece, unsigned seed = 5) {
  if (maxPiece >= bytes.size()) {
    gate.feed(bytes);
    return;
  }
  for (const auto& piece : videofixture::randomPieces(bytes, seed, maxPiece)) gate.feed(piece);
}

bool startsWithStartCode(const Bytes& unit) {
  return unit.size() > 4 && unit[0] == 0 && unit[1] == 0 && (unit[2] == 1 || (unit[2] == 0 && unit[3] == 1));
}

// Decodes each unit as one packet; answers the pictures decoded without an error flag, or -1
// when any picture or packet had an error.
int cleanPictures(const std::vector<Bytes>& units) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  context->err_recognition = AV_EF_EXPLODE;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return -1;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int pictures = 0;
  bool failed = false;
  auto receive = [&] {
    while (avcodec_receive_frame(context.get(), frame) == 0) {
      if (frame->decode_error_flags) failed = true;
      ++pictures;
      av_frame_unref(frame);
    }
  };
  for (auto unit : units) {
    packet->data = unit.data();
    packet->size = static_cast<int>(unit.size());
    if (avcodec_send_packet(context.get(), packet) < 0) failed = true;
    receive();
  }
  avcodec_send_packet(context.get(), nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  return failed ? -1 : pictures;
}

class AccessUnitPieces : public testing::TestWithParam<std::size_t> {};

TEST_P(AccessUnitPieces, EachPictureComesWholeAndInOrderWhereverThePiecesEnd) {
  Units units;
  feedInPieces(units.gate, stream(), GetParam());
  units.gate.finish();
  ASSERT_EQ(units.taken.size(), std::size_t(kFrames));
  Bytes joined;
  for (const auto& unit : units.taken) {
    EXPECT_TRUE(startsWithStartCode(unit));
    joined.insert(joined.end(), unit.begin(), unit.end());
  }
  EXPECT_EQ(joined, stream());
  EXPECT_EQ(cleanPictures(units.taken), kFrames);
  EXPECT_EQ(units.gate.droppedUnits(), 0u);
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(holdsIdrPicture(units.taken[i]), i % kGroup == 0) << i;
}

INSTANTIATE_TEST_SUITE_P(PieceSizes, AccessUnitPieces, testing::Values(1, 2, 5, 300, 4000, std::size_t(-1)));

TEST(AccessUnitGate, AUnitRefusedDropsTheUnitsUpToTheNextKeyframe) {
  // The queue is full for unit 5 (the sixth offered) and again for the keyframe at 24 (the
  // nineteenth offered: 0-4, 5, then 12-23); no keyframe follows it.
  Units units([](int offered) { return offered == 5 || offered == 5 + 1 + kGroup; });
  feedInPieces(units.gate, stream(), 700);
  units.gate.finish();
  // 0-4 and 12-23 pass; 5-11 and 24-35 are dropped.
  EXPECT_EQ(units.taken.size(), std::size_t(5 + kGroup));
  EXPECT_EQ(units.gate.droppedUnits(), std::uint64_t(kFrames - 5 - kGroup));
  EXPECT_EQ(units.offered, 5 + kGroup + 2) << "only keyframes are offered while a keyframe is awaited";
  EXPECT_EQ(cleanPictures(units.taken), 5 + kGroup);
}

TEST(AccessUnitGate, AUnitBeyondTheBoundIsDroppedWholeWithoutBeingGatheredFurther) {
  Units units;
  const Bytes& bytes = stream();
  // The first group, then a slice that never ends, then the stream again from unit 1 on.
  Units whole;
  whole.gate.feed(bytes);
  whole.gate.finish();
  Bytes head, tail;
  for (int i = 0; i < kGroup; ++i) head.insert(head.end(), whole.taken[i].begin(), whole.taken[i].end());
  for (int i = 1; i < kFrames; ++i) tail.insert(tail.end(), whole.taken[i].begin(), whole.taken[i].end());
  Bytes endless{0, 0, 0, 1, 0x41, 0x9A};
  endless.resize(AccessUnitGate::kMaxAccessUnitBytes + 100000, 0xFF);

  units.gate.feed(head);
  feedInPieces(units.gate, endless, 65535);
  units.gate.feed(tail);
  units.gate.finish();
  // The endless unit and the rest of its group (1-11) go; 12-35 pass.
  EXPECT_EQ(units.taken.size(), std::size_t(kGroup + kFrames - kGroup));
  EXPECT_EQ(units.gate.droppedUnits(), std::uint64_t(kGroup));
  EXPECT_EQ(cleanPictures(units.taken), kFrames);
}

// A stream whose parameter set declares pictures beyond the bound never reaches the sink, in
// whatever pieces it comes; a stream that fits after it passes from its first keyframe on.
TEST(AccessUnitGate, PicturesBeyondTheBoundAreDroppedUntilAParameterSetThatFits) {
  const Bytes large = videofixture::encodeSolidColours(videofixture::kDistinctColours, 96, 64, 25);
  const auto& colours = videofixture::kDistinctColours;
  for (std::size_t piece : {std::size_t(7), std::size_t(-1)}) {
    SCOPED_TRACE(piece);
    Units units([](int) { return false; }, 64 * 48);
    feedInPieces(units.gate, large, piece);
    EXPECT_TRUE(units.gate.refusesPictures());
    feedInPieces(units.gate, stream(), piece);
    units.gate.finish();
    EXPECT_FALSE(units.gate.refusesPictures());
    ASSERT_EQ(units.taken.size(), std::size_t(kFrames));
    EXPECT_EQ(units.gate.droppedUnits(), colours.size());
    EXPECT_EQ(cleanPictures(units.taken), kFrames);
  }
}

}  // namespace
}  // namespace tandor
