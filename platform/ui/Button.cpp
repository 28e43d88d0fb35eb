#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {
// The round symbol of the info and add buttons.
void drawSymbol(Canvas& canvas, Rect b, ButtonType type, Color color) {
  double d = std::min({b.width(), b.height(), 22.0});
  Rect circle(b.midX() - d / 2, b.midY() - d / 2, d, d);
  if (type == ButtonType::InfoDark || type == ButtonType::DetailDisclosure) {
    canvas.fillEllipse(circle, color);
    color = look::kWhite;
  } else {
    canvas.strokeEllipse(circle, color, 1.5);
  }
  double arm = d * 0.28;
  if (type == ButtonType::ContactAdd) {
    canvas.strokeLines({{circle.midX() - arm, circle.midY()}, {circle.midX() + arm, circle.midY()}}, color, 2);
    canvas.strokeLines({{circle.midX(), circle.midY() - arm}, {circle.midX(), circle.midY() + arm}}, color, 2);
  } else {
    canvas.fillEllipse(Rect(circle.midX() - 1.5, circle.minY() + d * 0.2, 3, 3), color);
    canvas.strokeLines({{circle.midX(), circle.midY() - d * 0.08}, {circle.midX(), circle.maxY() - d * 0.22}}, color, 2.5);
  }
}

// The colour under a view's content: its own background or the nearest one behind it (white
// when nothing is painted).
Color backdrop(const View& view) {
  for (const View* v = &view; v; v = v->superview()) {
    if (v->backgroundColor().alpha > 0) return v->backgroundColor();
  }
  return look::kWhite;
}
}  // namespace

void Button::draw(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  unsigned s = state();
  bool highlighted = s & ControlStateHighlighted, disabled = s & ControlStateDisabled;
  Color color = titleColorForState(s);
  if (color.alpha <= 0) {
    // The platform's colour, kept legible on what is drawn under the title.
    color = type_ == ButtonType::Custom && backgroundColor().alpha > 0 ? look::kWhite : look::kTint;
    color = look::legibleOn(color, type_ == ButtonType::RoundedRect ? look::kWhite : backdrop(*this));
  }
  if (disabled) color = look::faded(color);

  if (auto background = backgroundImageForState(s)) canvas.drawStretchableImage(*background, b);
  if (type_ == ButtonType::RoundedRect) {
    canvas.fillRoundedRect(b, look::kCornerRadius, highlighted ? look::kSelection : look::kWhite);
    canvas.strokeRoundedRect(b, look::kCornerRadius, look::kSeparator);
  } else if (highlighted) {
    canvas.fillRoundedRect(b, look::kCornerRadius, look::faded(look::kText, 0.15f));
  }
  if (type_ != ButtonType::Custom && type_ != ButtonType::RoundedRect) {
    drawSymbol(canvas, b, type_, color);
    return;
  }

  std::string title = currentTitle();
  std::shared_ptr<Image> image = currentImage();
  TextStyle style{titleFont_, color, TextAlignment::Left};
  double titleWidth = title.empty() ? 0 : std::min(measureText(title, style).width, b.width());
  Size imageSize;
  if (image) {  // at its own size, or shrunk to fit the button
    Size own = image->size();
    imageSize = contentRect(ViewContentMode::ScaleAspectFit, own,
                            Rect(0, 0, std::min(own.width, b.width()), std::min(own.height, b.height()))).size;
  }
  double gap = image && !title.empty() ? 4 : 0;
  double x = b.midX() - (imageSize.width + gap + titleWidth) / 2;
  if (image) {
    Rect imageRect(x, b.midY() - imageSize.height / 2, imageSize.width, imageSize.height);
    canvas.drawImage(*image, imageRect, ViewContentMode::ScaleToFill);
    x += imageSize.width + gap;
  }
  canvas.drawText(title, Rect(x, b.minY(), std::max(titleWidth, 1.0), b.height()), style);
}

}  // namespace platform
