// Archive entry names: an accepted name is a relative path that stays inside the destination.
#include <cstdlib>

#include "files/archives/ArchiveEntryPath.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto relative = tandor::archives::entryRelativePath(fuzzing::asText(data, size));
  if (!relative) return 0;
  if (relative->is_absolute() || relative->has_root_name()) std::abort();
  for (const auto& part : *relative) {
    if (part == "..") std::abort();
  }
  return 0;
}
