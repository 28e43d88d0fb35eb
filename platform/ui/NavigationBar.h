#pragma once
// A navigation bar: a stack of navigation items (the top one shown) with a bar style and tint.
// A navigation controller keeps its bar's items in step with its stack. The top item's title
// is centred; its left item, or a back button titled after the item below, sits on the left
// and its right item on the right. A touch that lifts on the left or right item presses it.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarItemViews.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace platform {

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  using View::View;

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  void pushNavigationItem(std::shared_ptr<NavigationItem> item);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2].get(); }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { changeShown(barStyle_, style); }
  Color tintColor() const { return tintColor_; }
  void setTintColor(Color color) { changeShown(tintColor_, color); }

  void layoutSubviews() override;
  void draw(Canvas& canvas) const override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  // Runs when the back button (shown for the item below the top one) is tapped.
  void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }
  // Presses the back button as a tap on it would; answers whether one was shown.
  bool pressBack();
  // Where the top item's left or right button `item` is drawn (bar coordinates); nullopt when
  // it is neither.
  std::optional<Rect> rectOfItem(const BarButtonItem& item) const;

 private:
  // Where the top item's parts go.
  struct Places {
    std::shared_ptr<BarButtonItem> left, right;
    Rect leftRect, rightRect, titleRect;
    std::string backTitle;  // set when the left place holds the back button
  };
  Places places() const;
  void itemsChanged();

  std::vector<std::shared_ptr<NavigationItem>> items_;
  BarStyle barStyle_ = BarStyle::Default;
  Color tintColor_;
  BarItemViews itemViews_;
  std::function<void()> onBack_;
};

}  // namespace platform
