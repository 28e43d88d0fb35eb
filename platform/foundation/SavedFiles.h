#pragma once
// Reading the program's saved files (tabs, history, bookmarks, downloads, playlists, saved
// servers, cookies, user defaults, the cache's bookkeeping) so that nothing in them is lost:
// a file that cannot be read is named in one line and treated as missing, and a file whose
// contents do not decode is moved aside before the next save can overwrite it.
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/foundation/Value.h"

namespace platform {

// The bytes of a saved file, after removing what unfinished writes of it left beside it.
// nullopt when it is missing (silently) or cannot be read: a folder in its place, a file on
// its way, an I/O error (one line naming it; it is treated as missing).
std::optional<Data> readSavedFile(const std::filesystem::path& file);

// Moves a saved file whose contents do not decode to "NAME.corrupt-DATE" beside it (DATE in
// UTC, "20261213-025650"), with one line saying so, so that what can still be recovered from it
// survives the next save. Answers where it went; empty when it could not be moved (one line
// says that too).
std::filesystem::path setAsideCorruptFile(const std::filesystem::path& file);

// A saved property list whose root `accepts` (any root when not given): nullopt when missing,
// unreadable, or corrupt (then set aside).
std::optional<Value> readSavedPropertyList(const std::filesystem::path& file,
                                           const std::function<bool(const Value&)>& accepts = {});

}  // namespace platform
