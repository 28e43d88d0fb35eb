/*
 * Builds the toolbar and wires its buttons to SessionKeys, which does the key handling. Each
 * button carries a key tag, and its handler passes that tag on when pressed. Arrows act on
 * touch-down and need a matching cancel, while titled items fire once per tap. The handlers hold
 * SessionKeys by reference, so it must outlive the toolbar.
 */
#include "session/input/KeyToolbar.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "session/input/SessionKeys.h"

namespace tandor {

namespace {

using platform::BarButtonItem;

std::shared_ptr<BarButtonItem> arrowItem(int tag, const char* image, SessionKeys& keys) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, platform::Rect(0, 0, 40, 28));
  button->setImage(platform::Image::named(image));
  // The touch-down handler reads the tag from the button, not from the bar item around it, so the
  // button needs its own copy.
  button->setTag(tag);
  button->setBackgroundColor(platform::Color::gray(1.0f / 3));
  button->setClipsToBounds(true);
  button->addTarget(platform::ControlEventTouchDown,
                    [&keys](platform::Control& sender) { keys.specialKeyPressed(sender.tag(), ""); });
  // Both kinds of lift are handled; with the inside one alone, a finger that slid off before
  // lifting would leave the arrow repeating.
  button->addTarget(platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside,
                    [&keys](platform::Control&) { keys.cancelArrowKey(); });
  auto item = BarButtonItem::withCustomView(button);
  item->setTag(tag);
  return item;
}

// The title sent along is the localized one, so its text can vary with the language while the tag
// stays fixed.
std::shared_ptr<BarButtonItem> titledItem(int tag, const char* title, SessionKeys& keys) {
  auto item = BarButtonItem::withTitle(
      platform::localized(title), platform::BarButtonItemStyle::Bordered,
      [&keys](BarButtonItem& sender) { keys.specialKeyPressed(sender.tag(), sender.title()); });
  item->setTag(tag);
  return item;
}

}  // namespace

std::shared_ptr<platform::Toolbar> KeyToolbar::make(double width, SessionKeys& keys) {
  auto toolbar = std::make_shared<platform::Toolbar>(platform::Rect(0, 0, width, kHeight));
  toolbar->setAutoresizesSubviews(true);
  toolbar->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  toolbar->setTintColor(platform::Color::gray(1.0f / 3));
  toolbar->setBarStyle(platform::BarStyle::Black);
  toolbar->setItems({arrowItem(kKeyTagLeft, "left.png", keys), arrowItem(kKeyTagUp, "up.png", keys),
                     titledItem(kKeyTagEscape, " esc ", keys), titledItem(kKeyTagTab, " tab ", keys),
                     BarButtonItem::flexibleSpace(), arrowItem(kKeyTagDown, "down.png", keys),
                     arrowItem(kKeyTagRight, "right.png", keys)});
  return toolbar;
}

}  // namespace tandor
