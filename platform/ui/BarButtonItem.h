#pragma once
// A button of a toolbar or navigation bar: a title or image, a system item (Done, Cancel,
// fixed and flexible space...), a custom view, or a bare item. Pressing an enabled item runs
// its action with the item as sender.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ShownChange.h"
#include "platform/ui/View.h"

namespace platform {

enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem {
  None,
  Done,
  Cancel,
  Edit,
  Save,
  Add,
  FlexibleSpace,
  FixedSpace,
  Action,
  Refresh,
  Stop
};

class BarButtonItem {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, BarButtonItemStyle style, Action action);
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action = {});
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> flexibleSpace() { return withSystemItem(BarButtonSystemItem::FlexibleSpace); }
  static std::shared_ptr<BarButtonItem> fixedSpace(double width = 0) {
    auto item = withSystemItem(BarButtonSystemItem::FixedSpace);
    item->setWidth(width);
    return item;
  }

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { shown_.assign(title_, title); }
  std::shared_ptr<Image> image() const { return image_; }
  BarButtonItemStyle style() const { return style_; }
  BarButtonSystemItem systemItem() const { return systemItem_; }
  bool isSpace() const {
    return systemItem_ == BarButtonSystemItem::FlexibleSpace || systemItem_ == BarButtonSystemItem::FixedSpace;
  }
  std::shared_ptr<View> customView() const { return customView_; }
  double width() const { return width_; }
  void setWidth(double width) { shown_.assign(width_, width); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { shown_.assign(enabled_, enabled); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // The user presses the item: runs the action when enabled; answers whether it ran.
  bool press();
  // Called when something the item shows changes (set by the bar that shows it).
  void setShownChangeHandler(std::function<void()> handler) { shown_.setHandler(std::move(handler)); }

  // Where the item is drawn: the bar showing it and the item's rectangle in the bar's
  // coordinates; nullopt while no bar shows it.
  struct Place {
    View* bar;
    Rect rect;
  };
  using PlaceFinder = std::function<std::optional<Place>(const BarButtonItem&)>;
  std::optional<Place> place() const { return placeFinder_ ? placeFinder_(*this) : std::nullopt; }
  // Set by the bar that shows the item.
  void setPlaceFinder(PlaceFinder finder) { placeFinder_ = std::move(finder); }

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  BarButtonSystemItem systemItem_ = BarButtonSystemItem::None;
  std::shared_ptr<View> customView_;
  double width_ = 0;
  bool enabled_ = true;
  int tag_ = 0;
  Action action_;
  ShownChange shown_;
  PlaceFinder placeFinder_;
};

// The finder a bar of type `Bar` (with rectOfItem) gives its items: it answers while the bar
// lives and still shows the item.
template <class Bar>
BarButtonItem::PlaceFinder barItemPlaceFinder(Bar& bar) {
  return [weak = std::weak_ptr<View>(bar.weak_from_this())](const BarButtonItem& item) {
    std::optional<BarButtonItem::Place> place;
    if (auto shown = weak.lock()) {
      if (auto rect = static_cast<Bar&>(*shown).rectOfItem(item)) place = BarButtonItem::Place{shown.get(), *rect};
    }
    return place;
  };
}

}  // namespace platform
