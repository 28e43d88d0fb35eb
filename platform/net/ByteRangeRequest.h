#pragma once
// The one byte range that a request's Range header asks of a resource: the whole resource for
// no header, a header of another unit, several ranges or a malformed one (the header is then
// ignored, as HTTP allows); the part asked for, cut at the resource's end; or nothing when the
// range lies beyond the end.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct ByteRangeAnswer {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;   // of a Part
  std::uint64_t length = 0;  // of a Part
};

ByteRangeAnswer singleByteRange(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace platform
