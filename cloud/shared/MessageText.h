#pragma once
// Fills the placeholders of a message text ("%@", "%d", "%.0f", taken in order; "%%" is "%")
// with values already turned into text: the texts go through the string table with their
// placeholders, so they are filled after the look-up, never used as printf formats.
#include <string>
#include <vector>

namespace tandor {

std::string fillMessage(const std::string& text, const std::vector<std::string>& values);

}  // namespace tandor
