#include "browser/tabs/TabShapeView.h"

#include "platform/ui/Canvas.h"

namespace tandor {

using platform::Rect;

TabShapeView::TabShapeView(Rect frame, platform::Color fill, bool active) : View(frame), fill_(fill), active_(active) {
  setUserInteractionEnabled(false);
}

void TabShapeView::draw(platform::Canvas& canvas) const {
  Rect b = bounds();
  double line = active_ ? 2 : 0.5;
  // A rounded shape reaching above the view, cut at its top: only the lower corners are round.
  Rect shape(b.minX() + line / 2, b.minY() - 2 * kCornerRadius, b.width() - line,
             b.height() + 2 * kCornerRadius - line / 2);
  canvas.save();
  canvas.clipTo(b);
  canvas.fillRoundedRect(shape, kCornerRadius, fill_);
  canvas.strokeRoundedRect(shape, kCornerRadius, platform::Color::white(), line);
  canvas.restore();
  if (!active_)
    canvas.strokeLines({{b.minX(), b.minY() + line / 2}, {b.maxX(), b.minY() + line / 2}}, platform::Color::white(),
                       line);
}

}  // namespace tandor
