#pragma once
// Cuts an MP3 byte stream, fed in pieces cut anywhere, into whole packets (one frame each).
// It skips an ID3v2 tag at the start and junk between frames, locks onto a frame only when the
// next frame's header confirms it, and follows free-format streams (frame size found from the
// distance between two headers). Callbacks run synchronously inside parseBytes: the data
// format once, before the first packets; then, once per call that completed any, the packets.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/audio/AudioFormat.h"

namespace platform {

class Mp3StreamParser {
 public:
  using DataFormatReady = std::function<void(const AudioStreamBasicDescription&)>;
  // numberBytes bytes at `data`; each description's startOffset counts from `data`.
  using PacketsReceived =
      std::function<void(std::uint32_t numberBytes, std::uint32_t numberPackets, const std::uint8_t* data,
                         const AudioStreamPacketDescription* descriptions)>;

  Mp3StreamParser(DataFormatReady onDataFormat, PacketsReceived onPackets);

  // Not re-entrant: the callbacks must not feed this parser.
  void parseBytes(const void* data, std::size_t size);

  // The stream's format once the first frame has been confirmed.
  const std::optional<AudioStreamBasicDescription>& dataFormat() const { return format_; }

 private:
  struct FrameHeader;
  enum class Step { Continue, NeedMoreData };
  Step skipId3Tag();
  Step takeFrame(std::vector<AudioStreamPacketDescription>& found);
  bool fitsStream(const FrameHeader& header) const;
  std::optional<std::size_t> frameSize(const FrameHeader& header, std::size_t at, bool& needMoreData);

  DataFormatReady onDataFormat_;
  PacketsReceived onPackets_;
  std::vector<std::uint8_t> pending_;  // bytes not yet consumed
  std::size_t position_ = 0;           // first unconsumed byte in pending_
  bool atStreamStart_ = true;          // an ID3v2 tag may still begin here
  std::size_t tagBytesLeft_ = 0;
  bool locked_ = false;                           // the previous frame was followed by a matching header
  std::optional<std::uint32_t> referenceHeader_;  // fixed header bits of the first frame
  std::size_t freeFormatSize_ = 0;                // free format: frame size without padding, once known
  std::optional<AudioStreamBasicDescription> format_;
};

}  // namespace platform
