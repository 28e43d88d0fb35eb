#pragma once
// Base64 with the standard alphabet of RFC 4648.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace tandor::base64 {

// Blanks, tabs, line and form feeds, carriage returns and "=" are skipped, except that a "="
// after exactly one character of a four-character group gives nullopt, as does any other
// character outside the alphabet. Only completed bytes are kept.
std::optional<platform::Data> decode(std::string_view text);

// Padded with "=" to a multiple of four characters, without line breaks.
std::string encode(const platform::Data& data);

}  // namespace tandor::base64
