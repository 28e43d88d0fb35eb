#pragma once
// Names that people type for files and folders, and names handed over by other applications,
// become exactly one entry of a folder.
#include <string_view>

namespace tandor {

// Not empty, not "." or "..", and without "/" or NUL.
bool isSingleFileName(std::string_view name);

}  // namespace tandor
