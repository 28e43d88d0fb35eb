#pragma once
// The drawing views of the colour picker: the brightness bar (a gradient from the full colour to
// black), the swatch that shows the picked colour, and the colour map's image view.
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace tandor {

class GradientView : public platform::View {
 public:
  using View::View;

  const platform::Color& theColor() const { return theColor_; }
  void setTheColor(const platform::Color& color) { changeShown(theColor_, color); }
  // Rebuilds the gradient from the hue and saturation of `theColor` at full brightness.
  void setupGradient();
  // The two ends of the gradient: the full colour, then black.
  platform::Color gradientStart() const { return start_; }

  void draw(platform::Canvas& canvas) const override;

 private:
  platform::Color theColor_ = platform::Color::black();
  platform::Color start_ = platform::Color::black();
};

class ColorSwatchView : public platform::View {
 public:
  using View::View;

  const std::optional<platform::Color>& swatchColor() const { return swatchColor_; }
  void setSwatchColor(const std::optional<platform::Color>& color) { changeShown(swatchColor_, color); }

  // A rounded rectangle (radius 7) filled with the colour (white without one), outlined dark grey.
  void draw(platform::Canvas& canvas) const override;

 private:
  std::optional<platform::Color> swatchColor_;
};

// The colour map: an image view that adds nothing of its own.
class ColorMatrixView : public platform::ImageView {
 public:
  using ImageView::ImageView;
};

}  // namespace tandor
