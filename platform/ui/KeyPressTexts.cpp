#include "platform/ui/KeyPressTexts.h"

#include <SDL2/SDL.h>

#include <utility>

namespace platform {

KeyPressTexts::KeyPressTexts(SDL_Window* window) : reader_(KeyPressReader::open(window)) {
  if (reader_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

KeyPressTexts::~KeyPressTexts() {
  if (reader_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

std::string KeyPressTexts::unreported(const std::optional<ReadKeyPress>& press) const {
  return press && press->spareKey ? press->text : std::string();
}

KeyPressTexts::Typed KeyPressTexts::follow(const SDL_Event& event) {
  std::optional<ReadKeyPress> press = std::exchange(press_, std::nullopt);
  bool typedAtKeyDown = std::exchange(typedAtKeyDown_, false);
  Typed typed;
  switch (event.type) {
    case SDL_SYSWMEVENT:
      typed.before = unreported(press);
      if (reader_) press_ = reader_->take(*event.syswm.msg);
      break;
    case SDL_KEYDOWN:
      if (press && !press->text.empty()) {
        typed.after = press->text;
        typedAtKeyDown_ = true;
      }
      break;
    case SDL_TEXTINPUT:
      if (typedAtKeyDown) break;
      typed.before = press && press->spareKey && !press->text.empty() ? press->text : std::string(event.text.text);
      break;
    default: typed.before = unreported(press); break;
  }
  return typed;
}

std::string KeyPressTexts::rest() { return unreported(std::exchange(press_, std::nullopt)); }

}  // namespace platform
