#include "platform/ui/Label.h"

#include "platform/ui/Canvas.h"

namespace platform {

void Label::draw(Canvas& canvas) const {
  View::draw(canvas);
  canvas.drawText(text_, bounds(), {font_, textColor_, alignment_, lines_, lineBreak_});
}

Rect Label::drawnArea() const { return Canvas::textArea(bounds()); }

}  // namespace platform
