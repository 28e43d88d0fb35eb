/*
 * Turns a GMT offset into its sign-inverted name: -5 gives "GMT+5".
 */
#include "browser/FirstRunSettings.h"

namespace tandor {

std::optional<std::string> timezoneSettingForOffset(int hours) {
  if (hours == 0) return std::nullopt;
  return hours > 0 ? "GMT-" + std::to_string(hours) : "GMT+" + std::to_string(-hours);
}

}  // namespace tandor
