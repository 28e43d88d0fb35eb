#pragma once
// Base64 with the standard alphabet of RFC 4648: one codec for the whole program (saved data,
// the web engine's bodies and pictures, data addresses).
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform::base64 {

// Blanks, tabs, line and form feeds, carriage returns and "=" are skipped, except that a "="
// after exactly one character of a four-character group gives nullopt, as does any other
// character outside the alphabet. Only completed bytes are kept.
std::optional<Data> decode(std::string_view text);
// The same, with the bytes handed back in a string (as bodies travel).
std::optional<std::string> decodeToString(std::string_view text);

// Padded with "=" to a multiple of four characters, without line breaks.
std::string encode(std::string_view bytes);
inline std::string encode(const Data& data) {
  return encode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace platform::base64
