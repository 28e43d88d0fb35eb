#pragma once
// The extra fields of a zip entry's record: blocks of an id, a size and that many bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tandor::archives {

// The unsigned little-endian number of `count` (at most 4) bytes at `at`, which must lie in `bytes`.
std::uint32_t readLittleEndian(std::string_view bytes, std::size_t at, std::size_t count);

// The data of the first field with this id; nullopt when there is none before the fields end
// or one of them runs past their end.
std::optional<std::string_view> findZipExtraField(std::string_view extraFields, std::uint16_t id);

}  // namespace tandor::archives
