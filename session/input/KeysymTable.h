#pragma once
// The table that turns a 16-bit character code into an X Window System keysym: entries 0-255
// for the characters 0-255, entries 256-511 for the function-key characters 0xF700-0xF7FF.
// Every entry is the identity except tab, return, back-tab, escape, delete, the arrows,
// F1-F12, insert, forward delete, home, end, page up and page down.
#include <array>
#include <cstdint>
#include <optional>

namespace tandor {

class KeysymTable {
 public:
  KeysymTable() = delete;

  static constexpr std::uint32_t kUnicodeKeysymBase = 0x1000000;

  // Entry `index` (0..511) of the table.
  static std::uint32_t entry(std::size_t index);
  // A typed character: codes up to 0xFF and 0xF7xx through the table, anything else as a
  // Unicode keysym (the code plus 0x1000000). Code points above 0xFFFF are welcome too.
  static std::uint32_t keysymForCharacter(std::uint32_t code);
  // A code that may already be a keysym: the table for codes up to 0xFF and 0xF7xx, any other
  // code unchanged.
  static std::uint32_t keysymForSpecialKey(std::uint32_t code);
  // A modifier flag (caps lock, shift, control, option, command, help) as its keysym;
  // nullopt for flags without one.
  static std::optional<std::uint32_t> keysymForModifier(std::uint32_t flag);

 private:
  static const std::array<std::uint32_t, 512>& table();
  // The table's answer for codes it serves, else nullopt.
  static std::optional<std::uint32_t> lookup(std::uint32_t code);
};

}  // namespace tandor
