/*
 * Paints the strip from left to right with fixed offsets from the frame's edges, keeping no state
 * between calls.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void drawStatusBar(Canvas& canvas, Rect frame, bool networkActivity) {
  if (frame.isEmpty()) return;
  canvas.fillRect(frame, look::kDarkBar);
  TextStyle style{Font::boldSystemFontOfSize(12), look::kWhite};
  canvas.drawText("Tandor", Rect(frame.minX() + 6, frame.minY(), 80, frame.height()), style);
  if (networkActivity) {
    // The spinner's square follows the bar's height: 20 points leave 14.
    drawActivitySpokes(canvas, Rect(frame.minX() + 66, frame.minY() + 3, frame.height() - 6, frame.height() - 6),
                       look::kWhite);
  }
  Rect battery(frame.maxX() - 32, frame.minY() + 6, 22, frame.height() - 12);
  canvas.strokeRect(battery, look::kWhite, 1);
  canvas.fillRect(Rect(battery.maxX(), battery.midY() - 2, 2, 4), look::kWhite);
  // The level is not an input, so the battery always looks full. In a 20 point bar its outline is
  // 22 by 8 and this fill 18 by 4.
  canvas.fillRect(Rect(battery.minX() + 2, battery.minY() + 2, battery.width() - 4, battery.height() - 4),
                  look::kWhite);
}

}  // namespace platform
