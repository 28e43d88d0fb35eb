#include "session/decoding/AccessUnitGate.h"

#include <algorithm>
#include <cstring>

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
bool opensAccessUnit(int type) { return type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18); }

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
  unit_.insert(unit_.end(), bytes.begin(), bytes.end());
  scan();
  if (unit_.size() > kMaxAccessUnitBytes) {
    // What was searched already goes; only the tail where a start code may begin is kept.
    oversized_ = true;
    unit_.erase(unit_.begin(), unit_.begin() + static_cast<std::ptrdiff_t>(scanned_));
    scanned_ = 0;
  }
}

void AccessUnitGate::finish() {
  if (!unit_.empty()) handOn(unit_.size());
  unitHasPicture_ = unitIsKeyframe_ = false;
}

void AccessUnitGate::scan() {
  while (true) {
    const std::size_t start = findStartCode(unit_, scanned_);
    if (start == kNotFound) {
      // The last two bytes may be the beginning of a start code cut by the piece's end.
      if (unit_.size() >= 2) scanned_ = std::max(scanned_, unit_.size() - 2);
      return;
    }
    std::size_t header = start + 3;
    // The header and, for a slice, its first byte (first_mb_in_slice) are needed to decide.
    if (header + 1 >= unit_.size()) {
      scanned_ = start;
      return;
    }
    const int type = unit_[header] & 0x1F;
    // first_mb_in_slice is 0 exactly when the slice header's first bit is 1: a new picture.
    const bool newPicture = isSlice(type) && (unit_[header + 1] & 0x80);
    if (unitHasPicture_ && (opensAccessUnit(type) || newPicture)) {
      // A four-byte start code's leading zero belongs to the unit it opens.
      const std::size_t end = start > 0 && unit_[start - 1] == 0 ? start - 1 : start;
      handOn(end);
      header -= end;
    }
    if (isSlice(type)) unitHasPicture_ = true;
    if (type == kIdrSlice || type == kSequenceParameterSet) unitIsKeyframe_ = true;
    scanned_ = header + 1;
  }
}

void AccessUnitGate::handOn(std::size_t end) {
  // The unit leaves in the gathered storage itself; only the start of the next one is copied.
  std::vector<std::uint8_t> next(unit_.begin() + static_cast<std::ptrdiff_t>(end), unit_.end());
  unit_.resize(end);
  const bool keep = !oversized_ && (!awaitingKeyframe_ || unitIsKeyframe_);
  if (keep) {
    awaitingKeyframe_ = false;
    if (!sink_(platform::ByteBlock(std::move(unit_)))) {
      ++droppedUnits_;
      awaitingKeyframe_ = true;
    }
  } else {
    ++droppedUnits_;
    awaitingKeyframe_ = true;
  }
  unit_ = std::move(next);
  scanned_ = 0;
  oversized_ = false;
  unitHasPicture_ = unitIsKeyframe_ = false;
}

}  // namespace tandor
