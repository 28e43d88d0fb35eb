#pragma once
// The text of each key press of a window, fixed as soon as the X server delivers the press.
//
// SDL reads a key's text from the keyboard map as it is when the main thread comes to the key,
// which may be milliseconds after the press. By then the map may have changed: a person switches
// layouts, or a tool types a character outside the map by binding it to a spare key for a moment
// and unbinding it again right after the press. The reader has an X connection of its own, on a
// thread of its own that waits on nothing else: it hears of every map change and every press of
// the window at once, and keeps each press's text by the press's time and key code, until the
// main thread, handling SDL's report of the same press, takes it. A spare key's symbol is fetched
// from the server as soon as it is bound, unless the map changed again already: it is read from
// that fetch, which Xlib's own copy of the map, refetched at a lookup once a later change has
// come in, would not keep. Stops and joins when it goes.
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace platform {

// What the reader made of one key press.
struct ReadKeyPress {
  // The characters the press types; empty for a key that types none (Return, an arrow, a key held
  // with Control: those go by the key's name, or are left to SDL).
  std::string text;
  // The key had no symbol when the window opened: a spare key that a tool binds for a moment to
  // type a character outside the map. SDL knows no key there and may report no event of its own.
  bool spareKey = false;
};

// A key press as the X server delivered it.
struct KeyPressId {
  unsigned long time;
  unsigned keycode;
};

class KeyPressReader {
 public:
  // A reader of `window`'s presses; nullptr where its events do not come from an X server, or
  // the reader's connection could not be opened (SDL's own reading of keys then stands alone).
  static std::unique_ptr<KeyPressReader> open(SDL_Window* window);
  ~KeyPressReader();
  KeyPressReader(const KeyPressReader&) = delete;
  KeyPressReader& operator=(const KeyPressReader&) = delete;

  // The key press that SDL's window-system `message` reports; nullopt for any other message.
  static std::optional<KeyPressId> pressOf(const SDL_SysWMmsg& message);
  // The reader's reading of `press`, taken from it; nullopt when it has none, `later` then
  // telling whether it may still come (the reader has not read that far yet).
  std::optional<ReadKeyPress> take(KeyPressId press, bool& later);

 private:
  struct State;
  explicit KeyPressReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
