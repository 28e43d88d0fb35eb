#pragma once
// What an audio stream carries, and where one packet lies in a block of bytes.
#include <cstdint>

namespace platform {

enum class AudioFormatId {
  MpegLayer3,  // MP3 packets, one frame each
  LinearPcm,   // interleaved signed 16-bit samples
};

struct AudioStreamBasicDescription {
  double sampleRate = 0;
  AudioFormatId formatId = AudioFormatId::LinearPcm;
  std::uint32_t framesPerPacket = 0;  // 1152 (MPEG-1) or 576 (MPEG-2, 2.5) for MP3; 1 for PCM
  std::uint32_t channelsPerFrame = 0;

  bool operator==(const AudioStreamBasicDescription&) const = default;
};

struct AudioStreamPacketDescription {
  std::int64_t startOffset = 0;  // from the start of the bytes it describes
  std::uint32_t variableFramesInPacket = 0;
  std::uint32_t dataByteSize = 0;

  bool operator==(const AudioStreamPacketDescription&) const = default;
};

}  // namespace platform
