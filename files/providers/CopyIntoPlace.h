#pragma once
// Copying an entry of a folder (a file, or a folder with everything in it) so that no file under
// the copy's real name is ever shorter than its source: the copy is written under a hidden name
// beside its destination and takes its own name only once complete, and only while that name is
// still free.
#include <filesystem>
#include <system_error>

namespace tandor {

// Empty on success. On failure nothing is left behind and the error says why: the write's own
// error (no_space_on_device, file_too_large...), file_exists when the name was taken meanwhile, or
// operation_canceled when the worker thread running it was asked to stop (checked between blocks).
std::error_code copyIntoPlace(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace tandor
