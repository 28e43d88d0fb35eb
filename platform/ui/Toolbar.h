#pragma once
// A toolbar: a row of bar button items with a bar style and tint.
#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform {

enum class BarStyle { Default, Black, BlackTranslucent };

class Toolbar : public View {
 public:
  using View::View;

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool /*animated*/ = false) { items_ = std::move(items); }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  Color tintColor() const { return tintColor_; }
  void setTintColor(Color color) { tintColor_ = color; }

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  BarStyle barStyle_ = BarStyle::Default;
  Color tintColor_;
};

}  // namespace platform
