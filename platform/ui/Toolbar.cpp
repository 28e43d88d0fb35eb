/*
 * Draws and hit-tests a row of items by running one layout function on the current bounds each
 * time, so what is drawn and what is pressed agree without stored rectangles. Custom views become
 * subviews placed by layoutSubviews, from the same rectangles.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/BarItemLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

Color barBackground(BarStyle style) { return style == BarStyle::Default ? look::kBar : look::kDarkBar; }

Color barItemColor(BarStyle style, Color tint, Color background) {
  // On a dark bar a dark tint would vanish: items stay white there. Whatever the tint, the
  // items' titles stay legible on the bar (a white tint on a light bar becomes dark).
  Color color = style != BarStyle::Default ? look::kWhite : tint.alpha > 0 ? tint : look::kTint;
  return look::legibleOn(color, background);
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
  items_ = std::move(items);
  for (auto& item : items_) {
    // An item that changes later asks for a new layout and redraw through this handler, which
    // holds the toolbar weakly.
    item->setShownChangeHandler(itemChangeHandler());
    item->setPlaceFinder(barItemPlaceFinder(*this));
  }
  layoutSubviews();
  setNeedsDisplay();
}

void Toolbar::layoutSubviews() {
  auto rects = layoutBarButtonItems(items_, bounds());
  std::vector<std::pair<std::shared_ptr<View>, Rect>> views;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (auto view = items_[i]->customView()) {
      Rect f = view->frame();
      // A custom view keeps its own size and is centred vertically: in a slot with midY 22, a view
      // 30 high starts at y 7.
      views.emplace_back(view, Rect(rects[i].minX(), rects[i].midY() - f.height() / 2, f.width(), f.height()));
    }
  }
  itemViews_.place(*this, views);
}

void Toolbar::draw(Canvas& canvas) const {
  Rect b = bounds();
  // A background colour that is at all opaque wins over the bar style's, and the item colour is
  // then checked against the one really used.
  Color background = backgroundColor().alpha > 0 ? backgroundColor() : barBackground(barStyle_);
  canvas.fillRect(b, background);
  canvas.fillRect(Rect(b.minX(), b.minY(), b.width(), 0.5), look::kSeparator);
  auto rects = layoutBarButtonItems(items_, b);
  Color color = barItemColor(barStyle_, tintColor_, background);
  for (std::size_t i = 0; i < items_.size(); ++i) drawBarButtonItem(canvas, *items_[i], rects[i], color);
}

void Toolbar::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  if (touches.empty()) return;
  int index = barButtonItemIndexAtPoint(layoutBarButtonItems(items_, bounds()), touches.front()->locationInView(this));
  // A negative index means the touch lifted outside the items.
  if (index >= 0) items_[index]->press();
}

std::optional<Rect> Toolbar::rectOfItem(const BarButtonItem& item) const {
  auto rects = layoutBarButtonItems(items_, bounds());
  for (std::size_t i = 0; i < items_.size() && i < rects.size(); ++i) {
    if (items_[i].get() == &item) return rects[i];
  }
  return std::nullopt;
}

}  // namespace platform
