#pragma once
// A navigation bar: a stack of navigation items (the top one shown) with a bar style and tint.
// A navigation controller keeps its bar's items in step with its stack.
#include <memory>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace platform {

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  using View::View;

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items) { items_ = std::move(items); }
  void pushNavigationItem(std::shared_ptr<NavigationItem> item) { items_.push_back(std::move(item)); }
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2].get(); }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  Color tintColor() const { return tintColor_; }
  void setTintColor(Color color) { tintColor_ = color; }

 private:
  std::vector<std::shared_ptr<NavigationItem>> items_;
  BarStyle barStyle_ = BarStyle::Default;
  Color tintColor_;
};

}  // namespace platform
