#pragma once
// Addresses that other applications hand over under the product's URL schemes ("vantor://",
// "vantorflash://", "dorvel://", ...): the web address behind them, and whether it asks for a
// remote session first (the three "flash" schemes); and plain web addresses handed over.
#include <optional>
#include <string>

namespace tandor {

struct SchemeAddress {
  std::string address;  // the web address to load
  bool startsSession = false;
};

// For a text that begins with "vantor", "dorvel" or "orinoq": every scheme text of the product
// removed wherever it occurs (in a fixed order), and "http://" put in front unless the rest
// begins with "http". nullopt for any other text.
std::optional<SchemeAddress> addressForProductScheme(const std::string& text);

// For an "http://" or "https://" address, its scheme in any case ("HTTP://host/"): the address
// to load, its scheme in lower case and its blanks encoded. nullopt for any other text.
std::optional<std::string> handedOverWebAddress(const std::string& text);

}  // namespace tandor
