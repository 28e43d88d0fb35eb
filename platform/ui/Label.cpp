/*
 * Draws a label's text over its shadow and reports the area both cover, under the same test of the
 * shadow's alpha.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Canvas.h"

namespace platform {

namespace {

Rect moved(Rect rect, Size offset) {
  return Rect(rect.minX() + offset.width, rect.minY() + offset.height, rect.width(), rect.height());
}

}  // namespace

void Label::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (shadowColor_.alpha > 0) {
    canvas.drawText(text_, moved(bounds(), shadowOffset_), {font_, shadowColor_, alignment_, lines_, lineBreak_});
  }
  canvas.drawText(text_, bounds(), {font_, textColor_, alignment_, lines_, lineBreak_});
}

Rect Label::drawnArea() const {
  const Rect area = Canvas::textArea(bounds());
  // The unmoved area stays in the union: the default offset of (0, -1) adds one point at the top.
  return shadowColor_.alpha > 0 ? area.united(moved(area, shadowOffset_)) : area;
}

}  // namespace platform
