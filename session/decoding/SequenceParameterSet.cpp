/*
 * Walks the bit fields of a parameter set in their coded order to reach the size and the cropping.
 * No field has a fixed position, since most have variable length and some depend on earlier ones,
 * so even unwanted values must be read to keep the place. The reader remembers a failure and
 * answers zeros from then on, which lets the parser test for it once after the last field instead
 * of after each read.
 */
#include "session/decoding/SequenceParameterSet.h"

#include <array>

namespace tandor {

namespace {

constexpr int kSequenceParameterSetType = 7;
// Macroblocks per side beyond any level's limit (level 6.2 allows 139,264 macroblocks a frame).
constexpr std::uint64_t kMaxMacroblocksPerSide = 1 << 16;

// The bits of a NAL unit's payload, with its emulation prevention bytes (the 03 of 00 00 03)
// left out. Reading past the end sets `failed` and answers zeros.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }

  std::uint32_t bit() {
    if (bitsLeft_ == 0 && !loadByte()) return 0;
    --bitsLeft_;
    return (current_ >> bitsLeft_) & 1;
  }

  std::uint32_t bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | bit();
    return value;
  }

  // ue(v): an unsigned Exp-Golomb code; codes longer than 32 bits are not H.264's.
  std::uint64_t unsignedCode() {
    int zeros = 0;
    // The count of leading zeros tells how many bits follow the first one bit. For 00101 there are
    // two zeros, then the bits 01, giving 4 - 1 + 1 = 4. The failure test ends the loop at the end
    // of the data, where bit() would answer 0 forever.
    while (bit() == 0) {
      if (failed_ || ++zeros > 31) {
        failed_ = true;
        return 0;
      }
    }
    return (std::uint64_t{1} << zeros) - 1 + bits(zeros);
  }

  // se(v)
  std::int64_t signedCode() {
    const std::uint64_t code = unsignedCode();
    // Codes 1, 2, 3, 4 stand for 1, -1, 2, -2: odd codes are positive, even ones negative or zero.
    const auto magnitude = static_cast<std::int64_t>((code + 1) / 2);
    return code % 2 ? magnitude : -magnitude;
  }

 private:
  bool loadByte() {
    if (at_ >= bytes_.size()) {
      failed_ = true;
      return false;
    }
    // The bytes 00 00 03 01 are read as 00 00 01. The zero count restarts at the dropped byte, so
    // zeros after it begin a new run.
    if (zeros_ >= 2 && bytes_[at_] == 3) {
      zeros_ = 0;
      if (++at_ >= bytes_.size()) {
        failed_ = true;
        return false;
      }
    }
    current_ = bytes_[at_++];
    zeros_ = current_ == 0 ? zeros_ + 1 : 0;
    bitsLeft_ = 8;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  int zeros_ = 0;
  std::uint8_t current_ = 0;
  int bitsLeft_ = 0;
  bool failed_ = false;
};

// Profiles whose parameter sets carry the chroma format, bit depths and scaling matrices.
bool hasChromaFields(std::uint32_t profile) {
  constexpr std::array<std::uint32_t, 13> kProfiles{100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  for (auto p : kProfiles) {
    if (p == profile) return true;
  }
  return false;
}

void skipScalingList(BitReader& bits, int size) {
  std::int64_t last = 8, next = 8;
  for (int j = 0; j < size && !bits.failed(); ++j) {
    // Once next becomes 0 the list holds no more codes, and the remaining rounds read nothing. A
    // first code of -8 does this at once: (8 - 8 + 256) % 256 = 0.
    if (next != 0) next = (last + bits.signedCode() + 256) % 256;
    if (next != 0) last = next;
  }
}

}  // namespace

std::optional<PictureSize> sequenceParameterSetPictureSize(std::span<const std::uint8_t> nal) {
  // The low five bits of the header byte are the unit's type, so 0x67 and 0x27 both pass.
  if (nal.empty() || (nal[0] & 0x1F) != kSequenceParameterSetType) return std::nullopt;
  BitReader bits(nal.subspan(1));
  const std::uint32_t profile = bits.bits(8);
  bits.bits(16);        // constraint flags, level
  bits.unsignedCode();  // seq_parameter_set_id
  // Profiles without the chroma fields are 4:2:0, which is format 1.
  std::uint64_t chromaFormat = 1;
  bool separateColourPlanes = false;
  if (hasChromaFields(profile)) {
    chromaFormat = bits.unsignedCode();
    if (chromaFormat > 3) return std::nullopt;
    if (chromaFormat == 3) separateColourPlanes = bits.bit();
    bits.unsignedCode();  // bit_depth_luma_minus8
    bits.unsignedCode();  // bit_depth_chroma_minus8
    bits.bit();           // qpprime_y_zero_transform_bypass_flag
    if (bits.bit()) {     // seq_scaling_matrix_present_flag
      const int lists = chromaFormat != 3 ? 8 : 12;
      for (int i = 0; i < lists; ++i) {
        if (bits.bit()) skipScalingList(bits, i < 6 ? 16 : 64);
      }
    }
  }
  bits.unsignedCode();  // log2_max_frame_num_minus4
  const std::uint64_t pictureOrderCountType = bits.unsignedCode();
  if (pictureOrderCountType == 0) {
    bits.unsignedCode();  // log2_max_pic_order_cnt_lsb_minus4
  } else if (pictureOrderCountType == 1) {
    bits.bit();         // delta_pic_order_always_zero_flag
    bits.signedCode();  // offset_for_non_ref_pic
    bits.signedCode();  // offset_for_top_to_bottom_field
    const std::uint64_t cycle = bits.unsignedCode();
    // Bounds the loop below, whose length comes from the stream.
    if (cycle > 255) return std::nullopt;
    for (std::uint64_t i = 0; i < cycle; ++i) bits.signedCode();
  } else if (pictureOrderCountType > 2) {
    return std::nullopt;
  }
  bits.unsignedCode();  // max_num_ref_frames
  bits.bit();           // gaps_in_frame_num_value_allowed_flag
  const std::uint64_t widthInMacroblocks = bits.unsignedCode() + 1;
  const std::uint64_t heightInMapUnits = bits.unsignedCode() + 1;
  const bool framesOnly = bits.bit();
  if (!framesOnly) bits.bit();           // mb_adaptive_frame_field_flag
  bits.bit();                            // direct_8x8_inference_flag
  std::uint64_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
  if (bits.bit()) {
    for (auto& side : crop) side = bits.unsignedCode();
  }
  // Must come before the size is used, since zeros read past the end would pass for real values.
  if (bits.failed()) return std::nullopt;

  // Without framesOnly a map unit covers two macroblock rows of the frame, so 34 units make 68
  // rows.
  const std::uint64_t heightInMacroblocks = heightInMapUnits * (framesOnly ? 1 : 2);
  if (widthInMacroblocks > kMaxMacroblocksPerSide || heightInMacroblocks > kMaxMacroblocksPerSide) return std::nullopt;
  // Cropping counts in chroma samples (and in field rows for field pictures).
  const bool monochromeOrSeparate = chromaFormat == 0 || separateColourPlanes;
  const std::uint64_t cropUnitX = monochromeOrSeparate || chromaFormat == 3 ? 1 : 2;
  // A frame of 120 by 68 macroblocks is 1920 by 1088; in 4:2:0 with framesOnly, a bottom crop of 4
  // takes off 4 * 2 = 8 rows and leaves 1080.
  const std::uint64_t cropUnitY = (monochromeOrSeparate || chromaFormat != 1 ? 1 : 2) * (framesOnly ? 1 : 2);
  const std::uint64_t width = widthInMacroblocks * 16, height = heightInMacroblocks * 16;
  const std::uint64_t cropX = (crop[0] + crop[1]) * cropUnitX, cropY = (crop[2] + crop[3]) * cropUnitY;
  // A crop that leaves no pixel is refused too. With the macroblock limit above, both results lie
  // between 1 and 1,048,576 and fit an int.
  if (crop[0] > width || crop[1] > width || crop[2] > height || crop[3] > height || cropX >= width || cropY >= height) {
    return std::nullopt;
  }
  return PictureSize{static_cast<int>(width - cropX), static_cast<int>(height - cropY)};
}

}  // namespace tandor
