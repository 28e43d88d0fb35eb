#pragma once
// Temporary files that an extraction left behind when its process ended without cleaning up (it
// was killed, or the machine went down). Each is named after the process that wrote it
// (".tandor-extract-PID-N", ExtractedFile.h), so that one still being written is told apart.
#include <filesystem>

namespace tandor::archives {

// Removes, in `folder` and every folder below it (links not followed), the extraction
// temporaries whose process is gone. Stops early at a stop request of the worker thread.
void removeAbandonedExtractionFiles(const std::filesystem::path& folder);

}  // namespace tandor::archives
