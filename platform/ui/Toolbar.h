#pragma once
// A toolbar: a row of bar button items with a bar style and tint. A touch that lifts on an
// item presses it; items with a custom view show it as the toolbar's subview.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemViews.h"
#include "platform/ui/View.h"

namespace platform {

enum class BarStyle { Default, Black, BlackTranslucent };

class Toolbar : public View {
 public:
  using View::View;

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { changeShown(barStyle_, style); }
  Color tintColor() const { return tintColor_; }
  void setTintColor(Color color) { changeShown(tintColor_, color); }

  void layoutSubviews() override;
  void draw(Canvas& canvas) const override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  // Where `item` is drawn (toolbar coordinates); nullopt when it is not one of the items.
  std::optional<Rect> rectOfItem(const BarButtonItem& item) const;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  BarStyle barStyle_ = BarStyle::Default;
  Color tintColor_;
  BarItemViews itemViews_;
};

// The bar's background for `style`, and the colour its items take on `background` with `tint`
// (none: the platform's).
Color barBackground(BarStyle style);
Color barItemColor(BarStyle style, Color tint, Color background);

}  // namespace platform
