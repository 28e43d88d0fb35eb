// Base64: what decodes encodes back to text that decodes to the same bytes.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = platform::base64::decode(fuzzing::asText(data, size));
  if (decoded && platform::base64::decode(platform::base64::encode(*decoded)) != decoded) std::abort();
  auto encoded = platform::base64::encode(platform::Data(data, data + size));
  if (platform::base64::decode(encoded) != platform::Data(data, data + size)) std::abort();
  return 0;
}
