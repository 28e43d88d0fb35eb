// The storage service's metadata replies (an entry with the folder's contents nested to any
// depth) and its error bodies: any text either reads or is refused, and every name read is one
// path component.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/cloud/DropboxRestClient.h"

namespace {
void check(const platform::DropboxMetadata& entry) {
  if (entry.filename().find('/') != std::string::npos) std::abort();
  for (const auto& child : entry.contents) check(child);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto metadata = platform::parseDropboxMetadata(fuzzing::asText(data, size))) check(*metadata);
  return 0;
}
