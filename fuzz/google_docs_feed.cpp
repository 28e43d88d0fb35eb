// The Atom replies of the documents service: a folder's feed page and a single entry (after a
// new folder, a rename or an upload). Any text either reads or is refused, without a fault the
// sanitizers see.
#include "fuzz/FuzzInput.h"
#include "platform/cloud/GoogleDocsClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view xml = fuzzing::asText(data, size);
  (void)platform::parseGoogleDocsFeed(xml);
  (void)platform::parseGoogleDocsEntry(xml);
  return 0;
}
