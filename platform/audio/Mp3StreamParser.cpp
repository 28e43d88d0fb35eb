#include "platform/audio/Mp3StreamParser.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A free-format frame is never longer than this (640 kbit/s at 32 kHz is 2881 bytes).
constexpr std::size_t kMaxFreeFormatFrameSize = 4096;
// Header and the shortest side information: a following header cannot start earlier.
constexpr std::size_t kMinFrameSize = 21;
constexpr std::size_t kId3HeaderSize = 10;

enum Version { kMpeg25 = 0, kMpeg2 = 2, kMpeg1 = 3 };

const int kBitratesMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
const int kBitratesMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
const int kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

}  // namespace

struct Mp3StreamParser::FrameHeader {
  int version = 0;
  int sampleRate = 0;
  int bitrateKbps = 0;  // 0: free format
  bool padding = false;
  bool mono = false;
  // The bits that stay the same from frame to frame of one stream.
  std::uint32_t signature = 0;

  std::uint32_t framesPerPacket() const { return version == kMpeg1 ? 1152 : 576; }
  // Frame size in bytes, or 0 for free format.
  std::size_t size() const {
    if (bitrateKbps == 0) return 0;
    int coefficient = version == kMpeg1 ? 144 : 72;
    return static_cast<std::size_t>(coefficient * bitrateKbps * 1000 / sampleRate) + (padding ? 1 : 0);
  }

  // A Layer III header at `p` (4 bytes), or nothing.
  static std::optional<FrameHeader> parse(const std::uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
    int version = (p[1] >> 3) & 3;
    int layer = (p[1] >> 1) & 3;
    int bitrateIndex = p[2] >> 4;
    int rateIndex = (p[2] >> 2) & 3;
    int emphasis = p[3] & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2) return std::nullopt;
    FrameHeader h;
    h.version = version;
    h.sampleRate = kSampleRates[version][rateIndex];
    h.bitrateKbps = (version == kMpeg1 ? kBitratesMpeg1 : kBitratesMpeg2)[bitrateIndex];
    h.padding = (p[2] >> 1) & 1;
    h.mono = (p[3] >> 6) == 3;
    h.signature =
        static_cast<std::uint32_t>(version << 8 | rateIndex << 4 | (bitrateIndex == 0 ? 2 : 0) | (h.mono ? 1 : 0));
    return h;
  }
};

Mp3StreamParser::Mp3StreamParser(DataFormatReady onDataFormat, PacketsReceived onPackets)
    : onDataFormat_(std::move(onDataFormat)), onPackets_(std::move(onPackets)) {}

void Mp3StreamParser::parseBytes(const void* data, std::size_t size) {
  // Consumed bytes leave the buffer only once they are at least half of it, so that the carried
  // part of a frame is not moved on every call and the buffer stays within twice what it holds.
  if (position_ == pending_.size()) {
    pending_.clear();
    position_ = 0;
  } else if (position_ > pending_.size() / 2) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  pending_.insert(pending_.end(), bytes, bytes + size);

  const std::size_t start = position_;
  std::vector<AudioStreamPacketDescription> found;
  for (;;) {
    if (skipId3Tag() == Step::NeedMoreData) break;
    if (takeFrame(found) == Step::NeedMoreData) break;
  }
  if (!found.empty() && onPackets_) {
    for (auto& description : found) description.startOffset -= static_cast<std::int64_t>(start);
    const auto& last = found.back();
    auto end = static_cast<std::uint32_t>(last.startOffset + last.dataByteSize);
    onPackets_(end, static_cast<std::uint32_t>(found.size()), pending_.data() + start, found.data());
  }
}

Mp3StreamParser::Step Mp3StreamParser::skipId3Tag() {
  std::size_t available = pending_.size() - position_;
  if (atStreamStart_) {
    if (available == 0) return Step::NeedMoreData;  // nothing to compare yet (and no buffer)
    const std::uint8_t* p = pending_.data() + position_;
    std::size_t compared = std::min<std::size_t>(available, 3);
    if (std::memcmp(p, "ID3", compared) != 0) {
      atStreamStart_ = false;
    } else if (available < kId3HeaderSize) {
      return Step::NeedMoreData;
    } else {
      atStreamStart_ = false;
      bool syncSafe = (p[6] | p[7] | p[8] | p[9]) < 0x80;
      if (syncSafe) {
        std::size_t body = static_cast<std::size_t>(p[6]) << 21 | p[7] << 14 | p[8] << 7 | p[9];
        bool footer = p[5] & 0x10;
        tagBytesLeft_ = kId3HeaderSize + body + (footer ? kId3HeaderSize : 0);
      }
    }
  }
  if (tagBytesLeft_ > 0) {
    std::size_t skipped = std::min(available, tagBytesLeft_);
    position_ += skipped;
    tagBytesLeft_ -= skipped;
    if (tagBytesLeft_ > 0) return Step::NeedMoreData;
  }
  return Step::Continue;
}

bool Mp3StreamParser::fitsStream(const FrameHeader& header) const {
  return !referenceHeader_ || header.signature == *referenceHeader_;
}

std::optional<std::size_t> Mp3StreamParser::frameSize(const FrameHeader& header, std::size_t at, bool& needMoreData) {
  if (std::size_t fixed = header.size()) return fixed;
  if (freeFormatSize_ > 0) return freeFormatSize_ + (header.padding ? 1 : 0);
  // Free format, size not yet known: it is the distance to the next header of the same kind.
  std::size_t searchEnd = std::min(pending_.size(), at + kMaxFreeFormatFrameSize + 4);
  for (std::size_t next = at + kMinFrameSize; next + 4 <= searchEnd; ++next) {
    auto candidate = FrameHeader::parse(pending_.data() + next);
    if (candidate && candidate->signature == header.signature) return next - at;
  }
  needMoreData = pending_.size() < at + kMaxFreeFormatFrameSize + 4;
  return std::nullopt;
}

Mp3StreamParser::Step Mp3StreamParser::takeFrame(std::vector<AudioStreamPacketDescription>& found) {
  std::size_t available = pending_.size() - position_;
  if (available < 4) return Step::NeedMoreData;
  auto header = FrameHeader::parse(pending_.data() + position_);
  if (!header || !fitsStream(*header)) {
    locked_ = false;
    ++position_;
    return Step::Continue;
  }
  bool needMoreData = false;
  auto size = frameSize(*header, position_, needMoreData);
  if (needMoreData) return Step::NeedMoreData;
  if (!size) {
    locked_ = false;
    ++position_;
    return Step::Continue;
  }

  if (!locked_) {
    // Trust a header only when another one of the same stream follows the frame.
    if (available < *size + 4) return Step::NeedMoreData;
    auto next = FrameHeader::parse(pending_.data() + position_ + *size);
    if (!next || next->signature != header->signature) {
      ++position_;
      return Step::Continue;
    }
    locked_ = true;
    if (header->bitrateKbps == 0 && freeFormatSize_ == 0) freeFormatSize_ = *size - (header->padding ? 1 : 0);
    if (!format_) {
      referenceHeader_ = header->signature;
      format_ = AudioStreamBasicDescription{static_cast<double>(header->sampleRate), AudioFormatId::MpegLayer3,
                                            header->framesPerPacket(), header->mono ? 1u : 2u};
      if (onDataFormat_) onDataFormat_(*format_);
    }
  }
  if (available < *size) return Step::NeedMoreData;
  found.push_back({static_cast<std::int64_t>(position_), header->framesPerPacket(), static_cast<std::uint32_t>(*size)});
  position_ += *size;
  return Step::Continue;
}

}  // namespace platform
