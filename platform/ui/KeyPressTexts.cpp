/*
 * Queues SDL's events and hands them out one at a time with the text they type. A key press taken
 * from the reader is parked in press_, and the event handled next settles it: a KEYDOWN or
 * TEXTINPUT uses its text, anything else passes it to unreported(). Events must therefore leave
 * the queue in order, since what one types can depend on the one before.
 */
#include "platform/ui/KeyPressTexts.h"

#include <SDL2/SDL.h>

#include <utility>

namespace platform {

KeyPressTexts::KeyPressTexts(std::unique_ptr<KeyPressReader> reader) : reader_(std::move(reader)) {
  if (reader_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

KeyPressTexts::~KeyPressTexts() {
  if (reader_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

void KeyPressTexts::takeFromSDL() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    Held held{event, std::nullopt};
    if (event.type == SDL_SYSWMEVENT) {
      // The message lives only until the next poll: what matters of it is kept.
      held.press = KeyPressReader::pressOf(*event.syswm.msg);
      // Dropped here, an unrelated window-system message cannot come between a press and its
      // KEYDOWN and use up press_.
      if (!held.press) continue;
      held.event.syswm.msg = nullptr;
    }
    held_.push_back(held);
  }
}

// Clears press_ whatever it returns, so a press's text is typed once at most.
std::string KeyPressTexts::unreported() {
  std::optional<ReadKeyPress> press = std::exchange(press_, std::nullopt);
  return press && press->spareKey ? press->text : std::string();
}

bool KeyPressTexts::next(SDL_Event& event, Typed& typed) {
  takeFromSDL();
  if (held_.empty()) {
    // The last press, when SDL reported nothing more of it.
    typed = {unreported(), {}};
    if (typed.before.empty()) return false;
    event = {};
    event.type = SDL_SYSWMEVENT;
    return true;
  }
  Held& front = held_.front();
  if (front.press && reader_) {
    bool later = false;
    std::optional<ReadKeyPress> read = reader_->take(*front.press, later);
    if (!read && later) {
      // The clock starts at the first failed try and the event stays at the front. After half a
      // second the press goes on without a reading, and SDL's own text is used.
      if (!waitingSince_) waitingSince_ = Clock::now();
      if (Clock::now() - *waitingSince_ < seconds(kLongestWait)) return false;
    }
    waitingSince_.reset();
    // Must run before press_ is replaced: with two spare keys in a row, the first one's text goes
    // out here.
    typed = {unreported(), {}};
    typedAtKeyDown_ = false;
    press_ = std::move(read);
  } else {
    typed = follow(front.event);
  }
  event = front.event;
  held_.pop_front();
  return true;
}

KeyPressTexts::Typed KeyPressTexts::follow(const SDL_Event& event) {
  // The flag lasts for one event, so only a TEXTINPUT directly after the KEYDOWN is dropped.
  bool typedAtKeyDown = std::exchange(typedAtKeyDown_, false);
  Typed typed;
  switch (event.type) {
    case SDL_KEYDOWN: {
      std::optional<ReadKeyPress> press = std::exchange(press_, std::nullopt);
      if (press && !press->text.empty()) {
        typed.after = press->text;
        typedAtKeyDown_ = true;
      }
      break;
    }
    case SDL_TEXTINPUT: {
      if (typedAtKeyDown) break;
      std::optional<ReadKeyPress> press = std::exchange(press_, std::nullopt);
      typed.before = press && press->spareKey && !press->text.empty() ? press->text : std::string(event.text.text);
      break;
    }
    default: typed.before = unreported(); break;
  }
  return typed;
}

}  // namespace platform
