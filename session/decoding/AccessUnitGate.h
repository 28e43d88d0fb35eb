#pragma once
// A session's video channel, cut into whole H.264 access units (one coded picture with the
// parameter sets and messages before it) before they reach a decoder's queue. The channel is an
// Annex B byte stream whose pieces may end anywhere; a unit is complete once the start
// of the next one has arrived. A unit that its sink refuses (the queue is full) is dropped
// whole, and so is every unit after it up to the next keyframe (one that holds an IDR picture
// or a sequence parameter set), so the decoder never sees part of a NAL unit or a picture that
// refers to a dropped one. A stream whose sequence parameter set declares pictures larger than
// the gate's bound (or one that cannot be read) is dropped from there up to the next parameter set
// that fits: its pictures never reach a decoder. Each unit leaves in storage of its own size,
// so that what a queue counts is what it holds. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/foundation/ByteBlock.h"

namespace tandor {

class AccessUnitGate {
 public:
  // A unit that grows beyond this without the start of the next one is dropped, with the
  // units up to the next keyframe: the device does not gather without bound.
  static constexpr std::size_t kMaxAccessUnitBytes = 4 * 1024 * 1024;

  // Takes one whole unit; answers false when it drops it.
  using Sink = std::function<bool(platform::ByteBlock unit)>;

  // `maxPicturePixels`: the largest picture (width x height) whose units are handed on.
  AccessUnitGate(Sink sink, std::int64_t maxPicturePixels)
      : sink_(std::move(sink)), maxPicturePixels_(maxPicturePixels) {}

  // Whether `bytes` begin with a start code (00 00 01 or 00 00 00 01): the way an H.264 byte
  // stream begins, and no container does.
  static bool beginsWithStartCode(std::span<const std::uint8_t> bytes);

  // The next bytes of the channel; hands on every unit they complete.
  void feed(std::span<const std::uint8_t> bytes);
  // The end of the stream: hands on the unit gathered so far.
  void finish();

  // Units dropped so far (refused, oversized, of pictures beyond the bound, or waiting for a
  // keyframe).
  std::uint64_t droppedUnits() const { return droppedUnits_; }
  // The last sequence parameter set declared pictures beyond the bound, or could not be read.
  bool refusesPictures() const { return refusesPictures_; }

 private:
  // Looks at the NAL units gathered since the last look; hands on the unit that ends before
  // one of them.
  void scan();
  // Hands on (or drops) the gathered unit, which ends at `end`.
  void handOn(std::size_t end);
  // Reads the picture size of the unit's sequence parameter set: whether it fits the bound.
  void judgeParameterSet(std::size_t end);
  // Lets go of the bytes before the gathered unit once they are most of the buffer.
  void compact();

  Sink sink_;
  std::int64_t maxPicturePixels_;
  // The channel's bytes: the unit being gathered starts at unitStart_; what is before it has
  // been handed on. Offsets below count from the buffer's start.
  std::vector<std::uint8_t> buffer_;
  std::size_t unitStart_ = 0;
  std::size_t scanned_ = 0;         // where the search for the next start code resumes
  std::size_t parameterSetAt_ = 0;  // the header of the unit's sequence parameter set; 0: none
  bool refusesPictures_ = false;
  bool refusalLogged_ = false;
  bool unitHasPicture_ = false;  // a slice of the gathered unit has been seen
  bool unitIsKeyframe_ = false;
  bool oversized_ = false;  // the gathered unit went beyond the bound and is dropped
  bool awaitingKeyframe_ = false;
  std::uint64_t droppedUnits_ = 0;
};

}  // namespace tandor
