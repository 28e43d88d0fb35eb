#pragma once
// Whole-file reads and atomic writes: a write goes to a temporary file beside the target
// ("<name>.tmp-<pid>-<n>"), is flushed to disk, then renamed over it, and the folder is synced,
// so a reader sees the old file or the new one, even after a power loss.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

std::optional<Data> readFile(const std::filesystem::path& path);
bool writeFileAtomically(const std::filesystem::path& path, const Data& bytes);
// `mode`: the permissions the new file is created with (before the umask), 0644 by default;
// a private file (0600) is never readable by others, not even for a moment.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);
// The same without flushing to disk: a reader still sees the old file or the new one, but after
// a power loss the file may be missing or damaged. For data that can be fetched again (caches),
// where a flush per file costs more than the file is worth.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes);
// Removes, anywhere under `folder`, the temporary files of writes that a process ended before
// finishing (its own, or of a process that no longer runs).
void removeLeftoverTemporaryFiles(const std::filesystem::path& folder);

}  // namespace platform
