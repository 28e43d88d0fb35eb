// URL parsing, reference resolution and percent decoding.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"

// The first text of the input is the base and what remains is the reference, so one input
// exercises resolving and decoding together.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  std::string base = input.text();
  std::string reference(fuzzing::asText(input.rest().data(), input.rest().size()));
  if (auto url = platform::Url::parse(base)) {
    if (auto resolved = url->resolve(reference)) {
      if (resolved->string().find('\0') != std::string::npos) std::abort();
    }
  }
  (void)platform::Url::parse(reference);
  // Refusing a reference is a fine outcome; only a decoded text that is not UTF-8 aborts.
  if (auto decoded = platform::percentDecode(reference)) {
    if (!platform::text::isValidUtf8(*decoded)) std::abort();
  }
  return 0;
}
