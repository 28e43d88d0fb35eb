// RTF text: any bytes give well-formed UTF-8, within a bounded size of the input.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "media/RtfText.h"
#include "platform/foundation/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = tandor::plainTextOfRtf(fuzzing::asText(data, size));
  if (!platform::text::isValidUtf8(text)) std::abort();
  // Each byte gives at most one character of at most four bytes.
  if (text.size() > 4 * size) std::abort();
  return 0;
}
