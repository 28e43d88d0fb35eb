/*
 * Maps character codes, function-key codes and modifier flags to X keysyms. One 512-entry table
 * serves the first two, and lookup decides whether a code falls in it. The public functions differ
 * in what they do with codes the table does not serve. Modifiers go through a separate switch.
 */
#include "session/input/KeysymTable.h"

namespace tandor {

const std::array<std::uint32_t, 512>& KeysymTable::table() {
  // Built on the first call and shared afterwards. The identity fill has to come first, since the
  // later assignments overwrite single entries.
  static const std::array<std::uint32_t, 512> keysyms = [] {
    std::array<std::uint32_t, 512> t{};
    for (std::uint32_t i = 0; i < 256; ++i) t[i] = i;
    for (std::uint32_t i = 0; i < 256; ++i) t[256 + i] = 0xF700 + i;
    // Takes the function-key code itself and finds its slot: 0xF704 lands at index 260.
    auto function = [&t](std::uint32_t code, std::uint32_t keysym) { t[256 + (code - 0xF700)] = keysym; };
    t[9] = 0xFF09;                                                            // tab
    t[13] = 0xFF0D;                                                           // carriage return
    // Back-tab yields the same keysym as tab, so the keysym alone cannot tell them apart.
    t[25] = 0xFF09;                                                           // back-tab
    t[27] = 0xFF1B;                                                           // escape
    t[127] = 0xFF08;                                                          // delete character
    function(0xF700, 0xFF52);                                                 // up
    function(0xF701, 0xFF54);                                                 // down
    function(0xF702, 0xFF51);                                                 // left
    function(0xF703, 0xFF53);                                                 // right
    for (std::uint32_t f = 0; f < 12; ++f) function(0xF704 + f, 0xFFBE + f);  // F1-F12
    function(0xF727, 0xFF63);                                                 // insert
    function(0xF728, 0xFFFF);                                                 // forward delete
    function(0xF729, 0xFF50);                                                 // home
    function(0xF72B, 0xFF57);                                                 // end
    function(0xF72C, 0xFF55);                                                 // page up
    function(0xF72D, 0xFF56);                                                 // page down
    return t;
  }();
  return keysyms;
}

std::uint32_t KeysymTable::entry(std::size_t index) { return index < 512 ? table()[index] : 0; }

// The mask compares everything above the low byte, so 0xF728 reads index 296, while 0x1F728 is
// turned down instead of being mistaken for a function key.
std::optional<std::uint32_t> KeysymTable::lookup(std::uint32_t code) {
  if (code <= 0xFF) return table()[code];
  if ((code & 0xFFFFFF00u) == 0xF700) return table()[256 + (code & 0xFF)];
  return std::nullopt;
}

// The OR acts as an addition because Unicode code points stay below the base: 0x20AC becomes
// 0x10020AC.
std::uint32_t KeysymTable::keysymForCharacter(std::uint32_t code) {
  return lookup(code).value_or(code | kUnicodeKeysymBase);
}

// A ready keysym such as 0xFF0D lies outside both served ranges and passes through, so it is not
// converted twice.
std::uint32_t KeysymTable::keysymForSpecialKey(std::uint32_t code) { return lookup(code).value_or(code); }

// Matches one flag at a time; a combination such as 0x60000 gives nullopt. Command gives a present
// value of 0, which callers must tell apart from nullopt.
std::optional<std::uint32_t> KeysymTable::keysymForModifier(std::uint32_t flag) {
  switch (flag) {
    case 0x10000: return 0xFFE5;   // caps lock
    case 0x20000: return 0xFFE1;   // shift
    case 0x40000: return 0xFFE3;   // control
    case 0x80000: return 0xFFE9;   // option
    case 0x100000: return 0;       // command
    case 0x400000: return 0xFFBE;  // help
    default: return std::nullopt;
  }
}

}  // namespace tandor
