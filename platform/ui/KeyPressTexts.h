#pragma once
// Which text each of SDL's events types: the key press reader's text of a press (fixed as the X
// server delivered it) in place of SDL's own reading, which may come after the keyboard map has
// changed again.
//
// SDL reports a press as a window-system event, then at once its KEYDOWN (for a key SDL knows)
// and its text, if any. The reader's text, where it has one, is typed at the KEYDOWN and SDL's
// text of the same press is dropped; for a spare key (bound by a tool for one character, a key SDL
// does not know) it takes the place of SDL's text, or stands for it where SDL lost it. A press of
// a key SDL knows that it reports nothing more of went to an input method, whose text then comes
// as SDL's, as do the text of a press the reader has not read, and all text where there is no
// reader. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/KeyPressReader.h"

union SDL_Event;

namespace platform {

class KeyPressTexts {
 public:
  // Reads `window`'s presses where it can; SDL then reports every window-system event too.
  explicit KeyPressTexts(SDL_Window* window);
  // Stops the reader.
  ~KeyPressTexts();
  KeyPressTexts(const KeyPressTexts&) = delete;
  KeyPressTexts& operator=(const KeyPressTexts&) = delete;

  struct Typed {
    std::string before;  // typed before the event is handled (all the text of a TEXTINPUT)
    std::string after;   // typed after it: the text of a KEYDOWN's press
  };
  // For each of SDL's events, in order.
  Typed follow(const SDL_Event& event);
  // The text of the last press, when SDL reported nothing more of it and no event followed.
  std::string rest();

 private:
  std::string unreported(const std::optional<ReadKeyPress>& press) const;

  std::unique_ptr<KeyPressReader> reader_;
  // The reader's text of the press SDL just reported, for SDL's events of it that follow at once.
  std::optional<ReadKeyPress> press_;
  bool typedAtKeyDown_ = false;
};

}  // namespace platform
