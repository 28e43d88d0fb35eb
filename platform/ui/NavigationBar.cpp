/*
 * Lays out, draws and handles touches for a bar that shows the top item of a stack. places()
 * derives the side items, the back title and their rectangles from the current items and bounds,
 * and stores nothing. Layout, drawing, touches and rectOfItem() all call it, so what is drawn and
 * what can be pressed agree. Changes to the stack go through itemsChanged(), which hooks up the
 * items, lays out the bar and asks for a redraw.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/BarItemLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {
constexpr double kMargin = 6;
const TextStyle kBackStyle{Font::systemFontOfSize(15), look::kTint, TextAlignment::Left};
}  // namespace

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  items_ = std::move(items);
  itemsChanged();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item) {
  items_.push_back(std::move(item));
  itemsChanged();
}

void NavigationBar::itemsChanged() {
  // Items below the top count too: the title of the one beneath is the back button's text.
  for (auto& item : items_) item->setShownChangeHandler(itemChangeHandler());
  layoutSubviews();
  setNeedsDisplay();
}

NavigationBar::Places NavigationBar::places() const {
  Places p;
  Rect b = bounds();
  NavigationItem* top = topItem();
  if (!top) return p;
  p.left = top->leftBarButtonItem();
  p.right = top->rightBarButtonItem();
  double leftWidth = 0, rightWidth = p.right ? barButtonItemWidth(*p.right) : 0;
  // A left item takes the back button's place; backTitle then stays empty, which the other methods
  // read as "no back button".
  if (p.left) {
    leftWidth = barButtonItemWidth(*p.left);
  } else if (NavigationItem* back = backItem()) {
    p.backTitle = back->title().empty() ? "Back" : back->title();
    // A long title is capped at a third of the bar, so it cannot push out the centred title.
    leftWidth = std::min(measureText("\u2039 " + p.backTitle, kBackStyle).width + 16, b.width() / 3);
  }
  p.leftRect = Rect(b.minX() + kMargin, b.minY(), leftWidth, b.height());
  p.rightRect = Rect(b.maxX() - kMargin - rightWidth, b.minY(), rightWidth, b.height());
  // The title is centred, in the room the side items leave.
  double side = std::max(leftWidth, rightWidth) + kMargin + 4;
  // The wider side is kept free on both sides, so the title stays centred on the bar. With a width
  // of 320, a left item of 60 and no right item, side is 70 and the title gets 180 points from 70
  // on. Wide side items leave it a width of 0, not a negative one.
  p.titleRect = Rect(b.minX() + side, b.minY(), std::max(0.0, b.width() - 2 * side), b.height());
  return p;
}

void NavigationBar::layoutSubviews() {
  Places p = places();
  // The side items may have been replaced: the new ones report their changes here too.
  for (const auto& item : {p.left, p.right}) {
    if (!item) continue;
    item->setShownChangeHandler(itemChangeHandler());
    item->setPlaceFinder(barItemPlaceFinder(*this));
  }
  std::vector<std::pair<std::shared_ptr<View>, Rect>> views;
  // A custom view keeps its own size and is only centred in its slot, so one larger than the slot
  // extends past it evenly.
  auto centred = [](const std::shared_ptr<View>& view, Rect in) {
    Rect f = view->frame();
    return Rect(in.midX() - f.width() / 2, in.midY() - f.height() / 2, f.width(), f.height());
  };
  if (p.left && p.left->customView())
    views.emplace_back(p.left->customView(), centred(p.left->customView(), p.leftRect));
  if (p.right && p.right->customView())
    views.emplace_back(p.right->customView(), centred(p.right->customView(), p.rightRect));
  itemViews_.place(*this, views);
}

void NavigationBar::draw(Canvas& canvas) const {
  Rect b = bounds();
  // A background colour set on the bar wins over the one of its style, and the item colour below
  // is chosen with the colour really used.
  Color background = backgroundColor().alpha > 0 ? backgroundColor() : barBackground(barStyle_);
  canvas.fillRect(b, background);
  canvas.fillRect(Rect(b.minX(), b.maxY() - 0.5, b.width(), 0.5), look::kSeparator);
  NavigationItem* top = topItem();
  if (!top) return;
  Places p = places();
  Color items = barItemColor(barStyle_, tintColor_, background);
  if (p.left) drawBarButtonItem(canvas, *p.left, p.leftRect, items);
  if (p.right) drawBarButtonItem(canvas, *p.right, p.rightRect, items);
  if (!p.backTitle.empty()) {
    // kBackStyle serves for measuring in places(); only the colour is replaced here, so the text
    // keeps the measured width.
    TextStyle back = kBackStyle;
    back.color = items;
    canvas.drawText("\u2039 " + p.backTitle, p.leftRect, back);
  }
  Color title = barStyle_ == BarStyle::Default ? look::kText : look::kWhite;
  canvas.drawText(top->title(), p.titleRect,
                  {Font::boldSystemFontOfSize(look::kBarTitleSize), title, TextAlignment::Center});
}

void NavigationBar::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  if (touches.empty()) return;
  // Only the first of the lifted touches is looked at.
  Point at = touches.front()->locationInView(this);
  Places p = places();
  if (p.left && p.leftRect.contains(at)) p.left->press();
  // Cannot follow a press of the left item above, since backTitle is filled only when there is
  // none.
  if (!p.backTitle.empty() && p.leftRect.contains(at)) pressBack();
  if (p.right && p.rightRect.contains(at)) p.right->press();
}

bool NavigationBar::pressBack() {
  // False tells the caller that nothing happened: no item beneath, a left item in the back
  // button's place, or no handler set.
  if (places().backTitle.empty() || !onBack_) return false;
  onBack_();
  return true;
}

// Items are matched by address and only those of the top item are found; a button of a covered
// item gives nullopt.
std::optional<Rect> NavigationBar::rectOfItem(const BarButtonItem& item) const {
  Places p = places();
  if (p.left.get() == &item) return p.leftRect;
  if (p.right.get() == &item) return p.rightRect;
  return std::nullopt;
}

}  // namespace platform
