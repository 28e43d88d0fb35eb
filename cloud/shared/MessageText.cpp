/*
 * Copies a text in one pass, putting the next value wherever a placeholder stands; inserted values
 * are not scanned again.
 */
#include "cloud/shared/MessageText.h"

#include <array>
#include <string_view>

namespace tandor {

std::string fillMessage(const std::string& text, const std::vector<std::string>& values) {
  static constexpr std::array<std::string_view, 3> kPlaceholders = {"%@", "%d", "%.0f"};
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "%%") == 0) {
      out += '%';
      i += 2;
      continue;
    }
    bool filled = false;
    for (std::string_view placeholder : kPlaceholders) {
      // Without a value left the placeholder stays as text: "%@ of %@" with the single value "a"
      // gives "a of %@".
      if (text.compare(i, placeholder.size(), placeholder) == 0 && next < values.size()) {
        out += values[next++];
        i += placeholder.size();
        filled = true;
        break;
      }
    }
    if (!filled) out += text[i++];
  }
  return out;
}

}  // namespace tandor
