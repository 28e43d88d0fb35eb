/*
 * Lays items out in equal slots and turns a lifted touch into a selection. Drawing, touch handling
 * and rectOfItem all derive the slots from slotWidth, so they must change together. Items report
 * changes to the bar through the handler that setItems installs.
 */
#include "platform/ui/TabBar.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  items_ = std::move(items);
  for (auto& item : items_) item->setShownChangeHandler(itemChangeHandler());
  // selected_ is a plain pointer that doesn't keep its item alive, so it is cleared unless the new
  // list holds the same object. An equal title is not enough.
  bool kept = std::any_of(items_.begin(), items_.end(), [&](const auto& i) { return i.get() == selected_; });
  if (!kept) selected_ = nullptr;
  setNeedsDisplay();
}

void TabBar::userSelectItem(TabBarItem& item) {
  if (!item.isEnabled()) return;
  // Selected before the delegate is told, so the delegate sees the new selection. Choosing the
  // current item again still tells it.
  setSelectedItem(&item);
  if (delegate_) delegate_->tabBarDidSelectItem(*this, item);
}

void TabBar::draw(Canvas& canvas) const {
  Rect b = bounds();
  // A background with zero alpha counts as not set and gives the dark bar.
  canvas.fillRect(b, backgroundColor().alpha > 0 ? backgroundColor() : look::kDarkBar);
  if (items_.empty()) return;
  double w = slotWidth();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TabBarItem& item = *items_[i];
    Rect slot(b.minX() + i * w, b.minY(), w, b.height());
    Color color = &item == selected_ ? look::kTint : look::kInactive;
    if (!item.isEnabled()) color = look::faded(color);
    Rect icon(slot.midX() - 15, slot.minY() + 4, 30, 30);
    if (item.image()) {
      // Each item's picture is drawn as a shape in the item's colour, legible on the dark bar.
      canvas.drawImage(*item.image()->tinted(color), icon, ViewContentMode::ScaleAspectFit);
    } else {
      canvas.strokeRoundedRect(Rect(icon.minX() + 5, icon.minY() + 5, 20, 20), 4, color, 2);
    }
    // Six items share a phone's 320 points: a title too long for its slot is drawn smaller.
    Rect title(slot.minX() + 1, slot.maxY() - 16, slot.width() - 2, 14);
    canvas.drawText(item.title(), title,
                    {Font::boldSystemFontOfSize(fittingBoldSize(item.title(), title.width(), 10, 7)), color,
                     TextAlignment::Center});
    if (const auto& badge = item.badgeValue()) {
      TextStyle style{Font::boldSystemFontOfSize(12), look::kWhite, TextAlignment::Center};
      // At least as wide as it is high, so a short badge is a circle; text 24 wide gives a 34
      // point pill.
      double bw = std::max(20.0, measureText(*badge, style).width + 10);
      Rect pill(icon.maxX() - 8, icon.minY() - 3, bw, 20);
      canvas.fillRoundedRect(pill, 10, look::kDestructive);
      canvas.drawText(*badge, pill, style);
    }
  }
}

void TabBar::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  if (touches.empty() || items_.empty()) return;
  Point at = touches.front()->locationInView(this);
  if (!bounds().contains(at)) return;
  // Five items on 320 points have slots of 64, so x = 200 gives index 3. The min below keeps a
  // result at the far right edge on the last item.
  auto index = static_cast<std::size_t>((at.x - bounds().minX()) / slotWidth());
  userSelectItem(*items_[std::min(index, items_.size() - 1)]);
}

// Matches the object itself, so another item with the same title gives nullopt.
std::optional<Rect> TabBar::rectOfItem(const TabBarItem& item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == &item) {
      return Rect(bounds().minX() + slotWidth() * static_cast<double>(i), bounds().minY(), slotWidth(),
                  bounds().height());
    }
  }
  return std::nullopt;
}

}  // namespace platform
