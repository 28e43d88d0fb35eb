#pragma once
// A colour kept in the user defaults as keyed-archive bytes (the chosen colour of the browser's
// bars).
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"

namespace tandor {

platform::Data archivedColor(const platform::Color& color);
// nullopt when `stored` is not an archived colour.
std::optional<platform::Color> unarchivedColor(const platform::Value& stored);
// The colour stored under `key`, or nullopt when there is none (or it does not read).
std::optional<platform::Color> storedColor(const std::string& key);

}  // namespace tandor
