#include "session/decoding/AccessUnitGate.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/foundation/Log.h"
#include "session/decoding/SequenceParameterSet.h"

namespace tandor {

namespace {
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// NAL unit types (H.264 table 7-1) that matter here.
constexpr int kSlice = 1;
constexpr int kIdrSlice = 5;
constexpr int kSequenceParameterSet = 7;

bool isSlice(int type) { return type == kSlice || type == kIdrSlice; }

// Units that, after a picture, open the next access unit: messages, parameter sets, the
// delimiter and the reserved types 14 to 18.
bool opensAccessUnit(int type) {
  return type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18);
}

// The first three-byte start code 00 00 01 that begins at `from` or later.
std::size_t findStartCode(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  std::size_t at = from + 2;
  while (at < bytes.size()) {
    const void* one = std::memchr(bytes.data() + at, 1, bytes.size() - at);
    if (!one) return kNotFound;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - bytes.data());
    if (bytes[at - 1] == 0 && bytes[at - 2] == 0) return at - 2;
    ++at;
  }
  return kNotFound;
}
}  // namespace

bool AccessUnitGate::beginsWithStartCode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1) return true;
  return bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1;
}

void AccessUnitGate::feed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  compact();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  scan();
  if (buffer_.size() - unitStart_ > kMaxAccessUnitBytes) {
    // What was searched already goes; only the tail where a start code may begin is kept.
    oversized_ = true;
    unitStart_ = scanned_;
    parameterSetAt_ = 0;
  }
}

void AccessUnitGate::finish() {
  if (buffer_.size() > unitStart_) handOn(buffer_.size());
  unitHasPicture_ = unitIsKeyframe_ = false;
}

void AccessUnitGate::compact() {
  if (unitStart_ == 0 || unitStart_ < buffer_.size() - unitStart_) return;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(unitStart_));
  scanned_ -= unitStart_;
  if (parameterSetAt_ != 0) parameterSetAt_ -= unitStart_;
  unitStart_ = 0;
}

void AccessUnitGate::scan() {
  while (true) {
    const std::size_t start = findStartCode(buffer_, scanned_);
    if (start == kNotFound) {
      // The last two bytes may be the beginning of a start code cut by the piece's end.
      if (buffer_.size() >= 2) scanned_ = std::max(scanned_, buffer_.size() - 2);
      return;
    }
    const std::size_t header = start + 3;
    // The header and, for a slice, its first byte (first_mb_in_slice) are needed to decide.
    if (header + 1 >= buffer_.size()) {
      scanned_ = start;
      return;
    }
    const int type = buffer_[header] & 0x1F;
    // first_mb_in_slice is 0 exactly when the slice header's first bit is 1: a new picture.
    const bool newPicture = isSlice(type) && (buffer_[header + 1] & 0x80);
    if (unitHasPicture_ && (opensAccessUnit(type) || newPicture)) {
      // A four-byte start code's leading zero belongs to the unit it opens.
      handOn(start > unitStart_ && buffer_[start - 1] == 0 ? start - 1 : start);
    }
    if (isSlice(type)) unitHasPicture_ = true;
    if (type == kIdrSlice || type == kSequenceParameterSet) unitIsKeyframe_ = true;
    if (type == kSequenceParameterSet) parameterSetAt_ = header;
    scanned_ = header + 1;
  }
}

void AccessUnitGate::judgeParameterSet(std::size_t end) {
  const std::size_t next = findStartCode(buffer_, parameterSetAt_);
  const std::size_t setEnd = next == kNotFound || next > end ? end : next;
  const auto size = sequenceParameterSetPictureSize(
      std::span<const std::uint8_t>(buffer_).subspan(parameterSetAt_, setEnd - parameterSetAt_));
  parameterSetAt_ = 0;
  const bool refuses = !size || size->pixels() > maxPicturePixels_;
  // Told once: a server that changes its parameter sets on every picture fills no log.
  if (refuses && !refusalLogged_) {
    refusalLogged_ = true;
    platform::logWarning(size
                             ? "video: pictures of " + std::to_string(size->width) + "x" +
                                   std::to_string(size->height) + " are larger than the screen shows; they are dropped"
                             : std::string("video: a sequence parameter set cannot be read; its pictures are dropped"));
  }
  refusesPictures_ = refuses;
}

void AccessUnitGate::handOn(std::size_t end) {
  if (parameterSetAt_ != 0 && !oversized_) judgeParameterSet(end);
  const bool keep = !oversized_ && !refusesPictures_ && (!awaitingKeyframe_ || unitIsKeyframe_);
  if (keep) {
    awaitingKeyframe_ = false;
    // A copy of its own size: the buffer may be far larger than a small unit.
    std::vector<std::uint8_t> unit(buffer_.begin() + static_cast<std::ptrdiff_t>(unitStart_),
                                   buffer_.begin() + static_cast<std::ptrdiff_t>(end));
    if (!sink_(platform::ByteBlock(std::move(unit)))) {
      ++droppedUnits_;
      awaitingKeyframe_ = true;
    }
  } else {
    ++droppedUnits_;
    awaitingKeyframe_ = true;
  }
  unitStart_ = end;
  parameterSetAt_ = 0;
  oversized_ = false;
  unitHasPicture_ = unitIsKeyframe_ = false;
}

}  // namespace tandor
