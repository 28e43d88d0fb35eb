/*
 * Looks a key name up in a small fixed table by exact, case-sensitive comparison; a name that is
 * not listed yields nullopt, so the caller can tell it from a session key.
 */
#include "session/input/DesktopSessionKeys.h"

namespace tandor {

std::optional<std::uint32_t> desktopSessionKey(std::string_view key) {
  struct Entry {
    std::string_view name;
    std::uint32_t character;
  };
  static constexpr Entry kKeys[] = {
      {"ArrowUp", 0xF700}, {"ArrowDown", 0xF701}, {"ArrowLeft", 0xF702}, {"ArrowRight", 0xF703},
      {"Tab", 9},          {"Escape", 27},        {"Delete", 0xF728},    {"Home", 0xF729},
      {"End", 0xF72B},     {"PageUp", 0xF72C},    {"PageDown", 0xF72D},
  };
  for (const Entry& entry : kKeys) {
    if (entry.name == key) return entry.character;
  }
  return std::nullopt;
}

}  // namespace tandor
