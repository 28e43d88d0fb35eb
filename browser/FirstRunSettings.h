#pragma once
// Values the browser stores on its first runs: the time-zone setting for the device's offset
// from GMT, as the session server reads it ("Etc/" + the name, whose sign is the inverse of the
// offset: +9 hours is "GMT-9").
#include <optional>
#include <string>

namespace tandor {

// nullopt for offset 0 (nothing is stored).
std::optional<std::string> timezoneSettingForOffset(int hours);

}  // namespace tandor
