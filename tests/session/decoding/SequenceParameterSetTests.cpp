// The picture size of a sequence parameter set is read as a decoder reads it: from the sets an
// encoder writes, and from sets of every shape (high profiles with scaling matrices, field
// pictures, cropping, emulation prevention bytes); sets cut short or out of range give none.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "session/decoding/SequenceParameterSet.h"
#include "tests/session/fixture/VideoFixture.h"

namespace tandor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the fields of a parameter set bit by bit, then adds emulation prevention bytes as an
// encoder does.
class SetWriter {
 public:
  SetWriter& bits(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  SetWriter& ue(std::uint64_t value) {
    int length = 0;
    while ((value + 1) >> (length + 1)) ++length;
    bits(0, length);
    return bits(value + 1, length + 1);
  }
  SetWriter& se(std::int64_t value) { return ue(value > 0 ? 2 * value - 1 : -2 * value); }

  Bytes nal() const {
    Bytes payload;
    std::vector<bool> all = bits_;
    all.push_back(true);  // rbsp_stop_one_bit
    while (all.size() % 8) all.push_back(false);
    for (std::size_t at = 0; at < all.size(); at += 8) {
      std::uint8_t byte = 0;
      for (int i = 0; i < 8; ++i) byte = static_cast<std::uint8_t>(byte << 1 | all[at + i]);
      payload.push_back(byte);
    }
    Bytes out{0x67};
    int zeros = 0;
    for (auto byte : payload) {
      if (zeros >= 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

struct SetShape {
  const char* name;
  int profile = 66;
  int level = 40;
  int setId = 0;
  int chromaFormat = 1;
  bool scalingLists = false;
  int orderCountType = 0;
  int widthInMacroblocks = 80;
  int heightInMapUnits = 45;
  bool framesOnly = true;
  std::vector<int> crop = {};  // left, right, top, bottom
  PictureSize expected;
};

Bytes parameterSet(const SetShape& shape) {
  SetWriter w;
  w.bits(shape.profile, 8).bits(0, 8).bits(shape.level, 8).ue(shape.setId);
  if (shape.profile == 100 || shape.profile == 244) {
    w.ue(shape.chromaFormat);
    if (shape.chromaFormat == 3) w.bits(0, 1);
    w.ue(0).ue(0).bits(0, 1).bits(shape.scalingLists, 1);
    if (shape.scalingLists) {
      const int lists = shape.chromaFormat == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        const bool present = i % 2 == 0;
        w.bits(present, 1);
        if (!present) continue;
        // A list of deltas that ends early (a next scale of 0 repeats the last one).
        w.se(5).se(-3).se(-10);
      }
    }
  }
  w.ue(0).ue(shape.orderCountType);
  if (shape.orderCountType == 0) w.ue(2);
  if (shape.orderCountType == 1) w.bits(0, 1).se(-2).se(1).ue(3).se(4).se(-4).se(0);
  w.ue(4).bits(0, 1).ue(shape.widthInMacroblocks - 1).ue(shape.heightInMapUnits - 1).bits(shape.framesOnly, 1);
  if (!shape.framesOnly) w.bits(1, 1);
  w.bits(1, 1).bits(!shape.crop.empty(), 1);
  for (int side : shape.crop) w.ue(side);
  w.bits(0, 1);  // vui_parameters_present_flag
  return w.nal();
}

TEST(SequenceParameterSet, ThePictureSizeOfEveryShapeOfSet) {
  const SetShape shapes[] = {
      {.name = "baseline", .expected = {1280, 720}},
      {.name = "cropped", .heightInMapUnits = 68, .crop = {0, 0, 0, 4}, .expected = {1280, 1080}},
      {.name = "cropped on every side", .crop = {1, 2, 3, 4}, .expected = {1274, 706}},
      {.name = "high with scaling lists", .profile = 100, .scalingLists = true, .expected = {1280, 720}},
      {.name = "4:4:4 with twelve lists",
       .profile = 244,
       .chromaFormat = 3,
       .scalingLists = true,
       .crop = {1, 1, 0, 0},
       .expected = {1278, 720}},
      {.name = "4:2:2 crops whole rows",
       .profile = 100,
       .chromaFormat = 2,
       .crop = {0, 0, 0, 2},
       .expected = {1280, 718}},
      {.name = "order count cycle", .orderCountType = 1, .expected = {1280, 720}},
      {.name = "order count type 2", .orderCountType = 2, .expected = {1280, 720}},
      {.name = "field pictures",
       .heightInMapUnits = 34,
       .framesOnly = false,
       .crop = {0, 0, 0, 2},
       .expected = {1280, 1080}},
      {.name = "a huge declared size", .widthInMacroblocks = 512, .heightInMapUnits = 512, .expected = {8192, 8192}},
      // Constraint flags and level 0, then an identifier with six leading zero bits: 00 00 03 02.
      {.name = "emulation prevention within",
       .level = 0,
       .setId = 63,
       .widthInMacroblocks = 1,
       .heightInMapUnits = 1,
       .expected = {16, 16}},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const Bytes set = parameterSet(shape);
    auto size = sequenceParameterSetPictureSize(set);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, shape.expected);
  }
}

TEST(SequenceParameterSet, TheSizeAnEncoderWroteIsTheSizeRead) {
  const PictureSize sizes[] = {{64, 48}, {100, 60}, {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    auto stream = videofixture::encodeSolidColours({videofixture::kDistinctColours[0]}, size.width, size.height, 25);
    // The parameter set comes first, after its start code.
    std::size_t header = stream[2] == 1 ? 3 : 4;
    ASSERT_EQ(stream[header] & 0x1F, 7);
    auto read = sequenceParameterSetPictureSize(std::span<const std::uint8_t>(stream).subspan(header));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, size);
  }
}

TEST(SequenceParameterSet, SetsCutShortOrOutOfRangeGiveNoSize) {
  const Bytes whole = parameterSet({.name = "", .profile = 100, .scalingLists = true, .crop = {0, 0, 0, 4}});
  ASSERT_TRUE(sequenceParameterSetPictureSize(whole));
  // Cut anywhere before its last field, it tells no size.
  for (std::size_t length = 0; length + 2 < whole.size(); ++length) {
    EXPECT_FALSE(sequenceParameterSetPictureSize(std::span<const std::uint8_t>(whole).first(length))) << length;
  }
  const Bytes notASet = {0x68, 0xCE, 0x38, 0x80};  // a picture parameter set
  EXPECT_FALSE(sequenceParameterSetPictureSize(notASet));
  const Bytes endlessCode = {0x67, 0x42, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_FALSE(sequenceParameterSetPictureSize(endlessCode));
  EXPECT_FALSE(sequenceParameterSetPictureSize(parameterSet({.name = "", .crop = {0, 0, 400, 0}})))
      << "cropping beyond the picture";
  EXPECT_FALSE(sequenceParameterSetPictureSize(parameterSet({.name = "", .widthInMacroblocks = 1 << 17})));
  EXPECT_FALSE(sequenceParameterSetPictureSize(parameterSet({.name = "", .orderCountType = 3})));
}

}  // namespace
}  // namespace tandor
