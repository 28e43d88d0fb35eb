#pragma once
// Whole-file reads and atomic writes: a write goes to a temporary file beside the target,
// is flushed to disk, then renamed over it, so a reader sees the old file or the new one.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

std::optional<Data> readFile(const std::filesystem::path& path);
bool writeFileAtomically(const std::filesystem::path& path, const Data& bytes);
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
