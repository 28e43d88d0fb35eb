#pragma once
// The byte ranges that a request's Range header asks of a resource. The header is ignored (the
// whole resource is sent, as HTTP allows) when it is absent, of another unit, malformed, asks
// for more ranges than kMostByteRanges or for more bytes in all than the resource holds (ranges
// that overlap to multiply the answer). Ranges are cut at the resource's end, those beyond it
// dropped; with none left the answer is Unsatisfiable. The parts keep the order asked for.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::size_t kMostByteRanges = 64;

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

struct ByteRangeAnswer {
  enum class Kind { Whole, Parts, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::vector<ByteRange> parts;  // of Parts: one or more
};

ByteRangeAnswer byteRanges(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace platform
