#include "platform/ui/Button.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Look.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"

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
    canvas.strokeLines({{circle.midX(), circle.midY() - d * 0.08}, {circle.midX(), circle.maxY() - d * 0.22}}, color,
                       2.5);
  }
}

// The colour `view` paints across its whole frame, if it paints one: its background, or a bar's.
std::optional<Color> paintedColour(const View& view) {
  if (view.backgroundColor().alpha > 0) return view.backgroundColor();
  if (auto* bar = dynamic_cast<const NavigationBar*>(&view)) return barBackground(bar->barStyle());
  if (auto* bar = dynamic_cast<const Toolbar*>(&view)) return barBackground(bar->barStyle());
  return std::nullopt;
}

// The colour under a view's content: its own background, or the nearest one drawn behind it,
// by an ancestor or by a view drawn before it that covers it (a bar under a row of buttons);
// white when nothing is painted.
Color backdrop(const View& view) {
  if (view.backgroundColor().alpha > 0) return view.backgroundColor();
  for (const View* v = &view; const View* parent = v->superview(); v = parent) {
    Rect area = view.convertRectToView(view.bounds(), parent);
    const auto& siblings = parent->subviews();
    auto at = std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
    for (auto it = std::make_reverse_iterator(at); it != siblings.rend(); ++it) {
      auto colour = (*it)->isHidden() || (*it)->alpha() < 1 ? std::nullopt : paintedColour(**it);
      if (colour && (*it)->frame().contains(area.origin) &&
          (*it)->frame().contains({area.maxX() - 0.5, area.maxY() - 0.5})) {
        return *colour;
      }
    }
    if (auto colour = paintedColour(*parent)) return *colour;
  }
  return look::kWhite;
}

// What `picture` looks like drawn over `under`, as one colour: its pixels averaged by their
// opacity, laid over `under` by their mean coverage.
Color seenOver(const RGBAImage& picture, Color under) {
  if (picture.isEmpty()) return under;
  double red = 0, green = 0, blue = 0, coverage = 0;
  std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &picture.pixels[i * 4];
    double alpha = p[3] / 255.0;
    red += p[0] / 255.0 * alpha, green += p[1] / 255.0 * alpha, blue += p[2] / 255.0 * alpha;
    coverage += alpha;
  }
  double mean = coverage / count;
  auto mix = [&](double sum, float back) { return static_cast<float>(sum / count + back * (1 - mean)); };
  return {mix(red, under.red), mix(green, under.green), mix(blue, under.blue), 1};
}
}  // namespace

void Button::draw(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  unsigned s = state();
  bool highlighted = s & ControlStateHighlighted, disabled = s & ControlStateDisabled;
  Color color = titleColorForState(s);
  std::shared_ptr<Image> background = backgroundImageForState(s);
  if (color.alpha <= 0) {
    // The platform's colour (white on a custom button that paints its own background, the tint
    // otherwise), kept legible on what is drawn under the title.
    bool painted = type_ == ButtonType::Custom && (backgroundColor().alpha > 0 || background);
    color = painted ? look::kWhite : look::kTint;
    Color under = type_ == ButtonType::RoundedRect ? look::kWhite : backdrop(*this);
    if (background) under = seenOver(background->pixels(), under);
    color = look::legibleOn(color, under);
  }
  if (disabled) color = look::faded(color);

  if (background) canvas.drawStretchableImage(*background, b);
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
                            Rect(0, 0, std::min(own.width, b.width()), std::min(own.height, b.height())))
                    .size;
  }
  double gap = image && !title.empty() ? 4 : 0;
  // The title gives way to the image: together they stay inside the button.
  titleWidth = std::min(titleWidth, std::max(0.0, b.width() - imageSize.width - gap));
  double x = b.midX() - (imageSize.width + gap + titleWidth) / 2;
  if (image) {
    Rect imageRect(x, b.midY() - imageSize.height / 2, imageSize.width, imageSize.height);
    canvas.drawImage(*image, imageRect, ViewContentMode::ScaleToFill);
    x += imageSize.width + gap;
  }
  if (titleWidth > 0) canvas.drawText(title, Rect(x, b.minY(), titleWidth, b.height()), style);
}

}  // namespace platform
