#pragma once
// What a view controller shows in a navigation bar: a title and the left and right buttons.
#include <memory>
#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ShownChange.h"

namespace platform {

class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { shown_.assign(title_, title); }
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool /*animated*/ = false) {
    shown_.assign(left_, std::move(item));
  }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool /*animated*/ = false) {
    shown_.assign(right_, std::move(item));
  }
  // Called when something the item shows changes (set by the bar that shows it).
  void setShownChangeHandler(std::function<void()> handler) { shown_.setHandler(std::move(handler)); }

 private:
  std::string title_;
  std::shared_ptr<BarButtonItem> left_, right_;
  ShownChange shown_;
};

}  // namespace platform
