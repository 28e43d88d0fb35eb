// Base64: what decodes encodes back to text that decodes to the same bytes.
#include <cstdlib>

#include "common/Base64.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = tandor::base64::decode(fuzzing::asText(data, size));
  if (decoded && tandor::base64::decode(tandor::base64::encode(*decoded)) != decoded) std::abort();
  auto encoded = tandor::base64::encode(platform::Data(data, data + size));
  if (tandor::base64::decode(encoded) != platform::Data(data, data + size)) std::abort();
  return 0;
}
