#pragma once
// Whole-file reads and atomic writes: a write goes to a temporary file beside the target
// ("<name>.tmp-<pid>-<n>"), is flushed to disk, then renamed over it, and the folder is synced,
// so a reader sees the old file or the new one, even after a power loss. What the program saves
// is its owner's alone: new files are 0600 in folders made 0700, a replaced file keeps its mode
// and owner, and a saved file that is a symbolic link is written through to the file it names
// (atomically, beside that file), so that the link stays.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

// The whole file; nullopt when it cannot be read (missing, a folder in its place, an I/O
// error). Never throws. The second form says why in `error` (no_such_file_or_directory when
// the file, or a folder on its way, does not exist; file_too_large when it holds more than
// `largest` bytes, found before they are read). `keepGoing`, when given, is asked between the
// read's steps (64 KB each); once it says no the read ends with operation_canceled.
std::optional<Data> readFile(const std::filesystem::path& path);
std::optional<Data> readFile(const std::filesystem::path& path, std::error_code& error,
                             std::uint64_t largest = UINT64_MAX, const std::function<bool()>& keepGoing = {});
bool writeFileAtomically(const std::filesystem::path& path, const Data& bytes);
// The mode of the program's own files, readable and writable by their owner alone.
inline constexpr unsigned kOwnerOnlyMode = 0600;
// `mode`: the permissions a new file is created with (before the umask); it is never readable by
// others, not even for a moment, unless the mode says so.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = kOwnerOnlyMode);
// The same without flushing to disk: a reader still sees the old file or the new one, but after
// a power loss the file may be missing or damaged. For data that can be fetched again (caches),
// where a flush per file costs more than the file is worth.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes);
// Creates the folders missing on the way to `folder`, each its owner's alone (0700); folders
// already there are left as they are.
void createPrivateFolders(const std::filesystem::path& folder);
// Moves `from` to `to` unless something (a file, a folder, a link) is already at `to`, checked and
// moved in one step: nothing in place is ever replaced, not even one created a moment before.
// Empty on success; file_exists when `to` is taken (and `from` stays where it was).
std::error_code moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// The files whose last atomic write failed (a full disk, a read-only folder): each failed file is
// named in one line when it first fails, not again until a write of it succeeds. Files kept
// unwritten (below) are among them for the whole run.
std::vector<std::filesystem::path> filesNotSaved();
// A saved file that is there but could not be read (no permission, an I/O error): what it holds
// is unknown, so for the rest of the run no write replaces it; each write of it fails at once,
// silently. Answers true the first time the file is named, so that the caller says so once.
bool keepUnwritten(const std::filesystem::path& file);
// Removes the temporary files that writes of `file` left beside it when their process ended
// before finishing (of this process's pid but no write of this process under way, or of a
// process that no longer runs). Nothing else is touched.
void removeUnfinishedWritesOf(const std::filesystem::path& file);
// The same for every file anywhere under `folder`: only for folders that hold nothing but the
// program's own files (its caches, its temporary folder), never a folder of the user's.
void removeLeftoverTemporaryFiles(const std::filesystem::path& folder);
// Whether `name` is that of an atomic write on its way ("<name>.tmp-<pid>-<n>").
bool isUnfinishedWriteName(const std::string& name);
// Removes the regular files directly in `folder` named "<prefix><pid>-<n>" whose process no longer
// runs: what a process of the program left while writing under such a name when it was killed.
// Nothing else is touched, and never a file of a process that still runs.
void removeLeftoversOfEndedProcesses(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace platform
