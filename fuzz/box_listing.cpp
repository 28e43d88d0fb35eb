// The JSON listing of a folder of the storage service: any text either reads or is refused, and
// every item kept has a kind and an id (the rows and requests made from it need both).
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/cloud/BoxClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto listing = platform::parseBoxCollection(fuzzing::asText(data, size));
  if (!listing) return 0;
  for (const auto& item : listing->entries) {
    if (item.type.empty() || item.id.empty()) std::abort();
  }
  return 0;
}
