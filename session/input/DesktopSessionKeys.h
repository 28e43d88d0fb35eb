#pragma once
// The desktop keyboard's keys that a session takes beyond typed text: the arrows, Tab, Escape and
// Delete (the session's key bar has them), Home, End, Page Up and Page Down. Each is the
// character code whose keysym (KeysymTable) the key bar sends for it; a session types it as a
// letter, key down and key up.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tandor {

// The character code of a desktop key named as DesktopKeyInput names it ("ArrowLeft", "Tab",
// "Escape", "Delete", "Home", "End", "PageUp", "PageDown", ...); nullopt for any other key.
std::optional<std::uint32_t> desktopSessionKey(std::string_view key);

}  // namespace tandor
