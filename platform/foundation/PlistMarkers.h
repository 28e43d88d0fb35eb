#pragma once
// What property lists cannot hold as it is: they have no null, the property-list library keeps
// dates in 32-bit seconds (1933 to 2069), and it cuts its strings and dictionary keys at a NUL
// character. Nulls, dates beyond that range, strings holding a NUL and dictionaries with a key
// holding one are written as one-member dictionaries under marker keys and read back as what
// they stand for. A one-member dictionary whose own key is a marker key is written under the
// dictionary marker too, so that it is not read back as the value it would look like.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::plist {

// Property-list dates count from 1 January 2001.
inline constexpr double kEpochOffset = 978307200.0;

// The one-member dictionary that stands for `v` in a property list, or nullopt when `v` is
// written as itself. Its members are written as they are (the marker is not marked again).
std::optional<Value> markerFor(const Value& v);

// The value a one-member marker dictionary stands for, or nullopt for an ordinary dictionary.
std::optional<Value> fromMarker(const Dictionary& d);

// A string as the writers store it: malformed UTF-8 would be written as bytes that the reader
// cannot take back, so each malformed sequence becomes U+FFFD.
std::string wellFormed(const std::string& s);

}  // namespace platform::plist
