#pragma once
// Reading the program's saved files (tabs, history, bookmarks, downloads, playlists, saved
// servers, cookies, user defaults, the cache's bookkeeping) so that nothing in them is lost:
// a file that is there but cannot be read is named in one line and never written over in this
// run, and a file whose contents do not decode, or that is larger than any the program writes,
// is moved aside before the next save can overwrite it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

// Larger than any file the program saves: a saved file above it is not read but set aside.
inline constexpr std::uint64_t kLargestSavedFile = 64ull << 20;

// The bytes of a saved file, after removing what unfinished writes of it left beside it.
// nullopt when it is missing (silently, also under a file on its way), when it is larger than
// kLargestSavedFile (set aside, one line), or when it is there but cannot be read: a folder in
// its place, no permission, an I/O error. Such a file is named in one line and kept unwritten
// for the rest of the run (keepUnwritten in Files.h), so that the program goes on without it,
// and ends saying that it was not saved. `keepGoing`, when given, is asked between the read's
// steps: a read it stops gives nullopt and leaves the file as it is, without a word.
std::optional<Data> readSavedFile(const std::filesystem::path& file, const std::function<bool()>& keepGoing = {});

// Whether `name` is one the program gives to what it keeps beside a saved file, never to be read
// as one: a copy set aside ("NAME.corrupt-20261213-025650", "...-2") or a write on its way
// ("NAME.tmp-PID-N").
bool isBesideSavedFile(const std::string& name);
// The name of the saved file that such a name belongs to ("NAME"); nullopt for any other name.
std::optional<std::string> savedFileBeside(const std::string& name);

// Moves a saved file whose contents do not decode to "NAME.corrupt-DATE" beside it (DATE in
// UTC, "20261213-025650"), with one line saying so, so that what can still be recovered from it
// survives the next save. Answers where it went; empty when it could not be moved (one line
// says that too).
std::filesystem::path setAsideCorruptFile(const std::filesystem::path& file);

// For a saved file that was read only in part (some of its contents are not as the program saves
// them, as after an edit by hand): keeps a copy of it beside it, named as setAsideCorruptFile
// names one, with one line saying what (`notRead`, "2 parts") could not be read. The file itself
// stays, to be saved over with what was read. Answers where the copy went; empty when it could
// not be made (one line says that too).
std::filesystem::path keepCopyOfPartlyRead(const std::filesystem::path& file, const std::string& notRead);

// A saved property list whose root `accepts` (any root when not given): nullopt when missing,
// unreadable, or corrupt (then set aside).
std::optional<Value> readSavedPropertyList(const std::filesystem::path& file,
                                           const std::function<bool(const Value&)>& accepts = {});

}  // namespace platform
