#pragma once
// SDL's events in order, each with the text it types: the key press reader's text of a press
// (fixed as the X server delivered it) in place of SDL's own reading, which may come after the
// keyboard map has changed again.
//
// SDL reports a press as a window-system event, then at once its KEYDOWN (for a key SDL knows)
// and its text, if any. The reader's text, where it has one, is typed at the KEYDOWN and SDL's
// text of the same press is dropped; for a spare key (bound by a tool for one character, a key SDL
// does not know) it takes the place of SDL's text, or stands for it where SDL lost it. A press of
// a key SDL knows that it reports nothing more of went to an input method, whose text then comes
// as SDL's, as does all text where there is no reader. A press that the reader has not read yet
// holds it and every later event back, for kLongestWait at most. Main thread only.
#include <SDL2/SDL_events.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/ui/KeyPressReader.h"

namespace platform {

class KeyPressTexts {
 public:
  static constexpr double kLongestWait = 0.5;

  // Takes the presses' texts from `reader` where there is one (KeyPressReader::open, which talks
  // to the display and so may be called on another thread); SDL then reports every window-system
  // event too.
  explicit KeyPressTexts(std::unique_ptr<KeyPressReader> reader);
  // Stops the reader.
  ~KeyPressTexts();
  KeyPressTexts(const KeyPressTexts&) = delete;
  KeyPressTexts& operator=(const KeyPressTexts&) = delete;

  struct Typed {
    std::string before;  // typed before the event is handled: all text of a TEXTINPUT
    std::string after;   // typed after it: the text of a KEYDOWN's press
  };
  // The next event to handle and what it types; false when there is none now, or when the next
  // waits for the reader (`waiting()`: ask again soon). A window-system event comes with no
  // message: it is there only for the text it types.
  bool next(SDL_Event& event, Typed& typed);
  bool waiting() const { return waitingSince_.has_value(); }

 private:
  struct Held {
    SDL_Event event;
    std::optional<KeyPressId> press;
  };
  void takeFromSDL();
  std::string unreported();
  Typed follow(const SDL_Event& event);

  std::unique_ptr<KeyPressReader> reader_;
  std::deque<Held> held_;
  std::optional<TimePoint> waitingSince_;
  // The reader's text of the press SDL just reported, for SDL's events of it that follow at once.
  std::optional<ReadKeyPress> press_;
  bool typedAtKeyDown_ = false;
};

}  // namespace platform
