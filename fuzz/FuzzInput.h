#pragma once
// Helpers shared by the fuzz targets: the input as text, and the input split into a few fields.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzzing {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Takes bytes from the front of the input: a number, then fields of a length chosen by it.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    std::uint8_t b = rest_.front();
    rest_ = rest_.subspan(1);
    return b;
  }
  // Up to `most` bytes (fewer when the input ends).
  std::span<const std::uint8_t> bytes(std::size_t most) {
    std::size_t n = std::min(most, rest_.size());
    auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }
  // A text field whose length is given by the next byte.
  std::string text() {
    auto taken = bytes(byte());
    return {reinterpret_cast<const char*>(taken.data()), taken.size()};
  }
  std::span<const std::uint8_t> rest() const { return rest_; }
  bool empty() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace fuzzing
