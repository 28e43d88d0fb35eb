#pragma once
// A session's video channel, cut into whole H.264 access units (one coded picture with the
// parameter sets and messages before it) before they reach a decoder's queue. The channel is an
// Annex B byte stream whose pieces may end anywhere; a unit is complete once the start
// of the next one has arrived. A unit that its sink refuses (the queue is full) is dropped
// whole, and so is every unit after it up to the next keyframe (one that holds an IDR picture
// or a sequence parameter set), so the decoder never sees part of a NAL unit or a picture that
// refers to a dropped one. Main thread only.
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

  explicit AccessUnitGate(Sink sink) : sink_(std::move(sink)) {}

  // Whether `bytes` begin with a start code (00 00 01 or 00 00 00 01): the way an H.264 byte
  // stream begins, and no container does.
  static bool beginsWithStartCode(std::span<const std::uint8_t> bytes);

  // The next bytes of the channel; hands on every unit they complete.
  void feed(std::span<const std::uint8_t> bytes);
  // The end of the stream: hands on the unit gathered so far.
  void finish();

  // Units dropped so far (refused, oversized, or waiting for a keyframe).
  std::uint64_t droppedUnits() const { return droppedUnits_; }

 private:
  // Looks at the NAL units gathered since the last look; hands on the unit that ends before
  // one of them.
  void scan();
  void handOn(std::size_t end);

  Sink sink_;
  std::vector<std::uint8_t> unit_;  // the unit being gathered, then the start of the next
  std::size_t scanned_ = 0;         // where the search for the next start code resumes
  bool unitHasPicture_ = false;     // a slice of the gathered unit has been seen
  bool unitIsKeyframe_ = false;
  bool oversized_ = false;          // the gathered unit went beyond the bound and is dropped
  bool awaitingKeyframe_ = false;
  std::uint64_t droppedUnits_ = 0;
};

}  // namespace tandor
