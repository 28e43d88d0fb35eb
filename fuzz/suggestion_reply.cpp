// The suggestion feed's reply: any bytes give a list (empty when they are not UTF-8), and every
// suggestion of a UTF-8 reply is UTF-8 itself, its character references decoded.
#include <cstdlib>

#include "browser/address/SuggestionReply.h"
#include "fuzz/FuzzInput.h"
#include "platform/foundation/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = fuzzing::asText(data, size);
  const auto values = tandor::suggestionValues(reply);
  const bool utf8 = platform::text::isValidUtf8(std::string(reply));
  if (!utf8 && !values.empty()) std::abort();
  for (const auto& value : values) {
    if (value.empty() || !platform::text::isValidUtf8(value)) std::abort();
  }
  if (utf8 && !platform::text::isValidUtf8(tandor::decodeCharacterReferences(reply))) std::abort();
  return 0;
}
