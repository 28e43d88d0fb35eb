/*
 * Reads the extra blocks of a zip record one after another, assembling each number from single
 * bytes so that the result does not depend on the machine's byte order.
 */
#include "files/archives/ZipExtraField.h"

namespace tandor::archives {

std::uint32_t readLittleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended into
    // the higher bits.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

std::optional<std::string_view> findZipExtraField(std::string_view extraFields, std::uint16_t id) {
  for (std::size_t at = 0; at + 4 <= extraFields.size();) {
    std::size_t size = readLittleEndian(extraFields, at + 2, 2);
    if (at + 4 + size > extraFields.size()) return std::nullopt;
    if (readLittleEndian(extraFields, at, 2) == id) return extraFields.substr(at + 4, size);
    at += 4 + size;
  }
  return std::nullopt;
}

}  // namespace tandor::archives
