/*
 * Builds bar items and runs their actions: each factory fills in its own fields on a default item
 * and leaves the rest at their defaults, and press() decides whether the stored action may run.
 */
#include "platform/ui/BarButtonItem.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, BarButtonItemStyle style,
                                                        Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = title;
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem systemItem, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = systemItem;
  item->action_ = std::move(action);
  // Done is the one system item that also changes the style here, so its title is drawn bold and
  // framed.
  if (systemItem == BarButtonSystemItem::Done) item->style_ = BarButtonItemStyle::Done;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

bool BarButtonItem::press() {
  if (!enabled_ || !action_ || isSpace()) return false;
  auto action = action_;  // the action may replace this item's action, or drop the item
  action(*this);
  return true;
}

}  // namespace platform
