#pragma once
// A tab bar: items with a title, image, tag and badge; the user's choice (userSelectItem, or a
// touch that lifts on an item) selects the item and tells the delegate. Items share the bar's
// width equally; the selected one is tinted, a badge is a red pill at its image's corner.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ShownChange.h"
#include "platform/ui/View.h"

namespace platform {

class TabBar;

class TabBarItem {
 public:
  TabBarItem(std::string title, std::shared_ptr<Image> image, int tag)
      : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

  const std::string& title() const { return title_; }
  std::shared_ptr<Image> image() const { return image_; }
  int tag() const { return tag_; }
  // No badge: nullopt.
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> badge) { shown_.assign(badge_, std::move(badge)); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { shown_.assign(enabled_, enabled); }
  // Called when something the item shows changes (set by the bar that shows it).
  void setShownChangeHandler(std::function<void()> handler) { shown_.setHandler(std::move(handler)); }

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  int tag_;
  std::optional<std::string> badge_;
  bool enabled_ = true;
  ShownChange shown_;
};

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;
  virtual void tabBarDidSelectItem(TabBar&, TabBarItem&) = 0;
};

class TabBar : public View {
 public:
  using View::View;

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  TabBarItem* selectedItem() const { return selected_; }
  void setSelectedItem(TabBarItem* item) { changeShown(selected_, item); }
  void setDelegate(TabBarDelegate* delegate) { delegate_ = delegate; }

  void userSelectItem(TabBarItem& item);

  void draw(Canvas& canvas) const override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  // Where `item` is drawn (bar coordinates); nullopt when it is not one of the items.
  std::optional<Rect> rectOfItem(const TabBarItem& item) const;

 private:
  // Each item takes an equal share of the bar's width.
  double slotWidth() const { return items_.empty() ? 0 : bounds().width() / static_cast<double>(items_.size()); }

  std::vector<std::shared_ptr<TabBarItem>> items_;
  TabBarItem* selected_ = nullptr;
  TabBarDelegate* delegate_ = nullptr;
};

}  // namespace platform
