#pragma once
// A push button: a title, image and title colour per control state (the normal state's serve
// where a state has none of its own). Drawn flat: the image left of the title, both centred;
// a background image stretched under both; a rounded-rect button in a white frame; the info and add types as a round
// symbol.
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace platform {

enum class ButtonType { Custom, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {}) : Control(frame), type_(type) {}

  void setTitle(const std::string& title, unsigned state = ControlStateNormal) {
    titles_[state] = title;
    setNeedsDisplay();
  }
  std::string titleForState(unsigned state) const;
  std::string currentTitle() const { return titleForState(this->state()); }
  void setImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal) {
    images_[state] = std::move(image);
    setNeedsDisplay();
  }
  std::shared_ptr<Image> imageForState(unsigned state) const;
  std::shared_ptr<Image> currentImage() const { return imageForState(this->state()); }
  // Drawn over the whole button under its image and title (stretched by its caps).
  void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal) {
    backgroundImages_[state] = std::move(image);
    setNeedsDisplay();
  }
  std::shared_ptr<Image> backgroundImageForState(unsigned state) const { return lookup(backgroundImages_, state); }
  void setTitleColor(Color color, unsigned state = ControlStateNormal) {
    titleColors_[state] = color;
    setNeedsDisplay();
  }
  Color titleColorForState(unsigned state) const;
  void setTitleFont(Font font) { changeShown(titleFont_, font); }

  void draw(Canvas& canvas) const override;

 private:
  template <class Map>
  static typename Map::mapped_type lookup(const Map& map, unsigned state);

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, std::shared_ptr<Image>> images_;
  std::map<unsigned, std::shared_ptr<Image>> backgroundImages_;
  std::map<unsigned, Color> titleColors_;
  Font titleFont_ = Font::boldSystemFontOfSize(15);
};

template <class Map>
typename Map::mapped_type Button::lookup(const Map& map, unsigned state) {
  if (auto it = map.find(state); it != map.end()) return it->second;
  if (auto it = map.find(ControlStateNormal); it != map.end()) return it->second;
  return {};
}

inline std::string Button::titleForState(unsigned state) const { return lookup(titles_, state); }
inline std::shared_ptr<Image> Button::imageForState(unsigned state) const { return lookup(images_, state); }
inline Color Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

}  // namespace platform
