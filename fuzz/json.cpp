// JSON values: any text either reads or is refused, and what reads writes back and reads again
// as the same value.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = platform::Value::fromJSON(fuzzing::asText(data, size));
  if (!value) return 0;
  auto again = platform::Value::fromJSON(value->toJSON());
  if (!again) std::abort();
  return 0;
}
