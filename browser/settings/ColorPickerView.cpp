/*
 * Turns touches into a hue, saturation and brightness and keeps the crosshair, marker, gradient
 * and swatch in step with them. A touch goes through dispatchTouchEvent, which picks the map or
 * the bar by position and hands the point to the matching update method. Three floats hold the
 * state from which getColorShown builds its answer, and setColor fills them from a given colour
 * instead. Points and frames are all in this view's own coordinates.
 */
#include "browser/settings/ColorPickerView.h"

#include "browser/settings/UIColor_HSVAdditions.h"
#include "platform/ui/Image.h"
#include "platform/ui/Touch.h"

namespace tandor {

namespace {

using platform::Color;
using platform::Point;
using platform::Rect;

const Rect kSwatchFrame{10, 10, 200, 100};
// Equals the 1 + 0.05 of updateBrightnessWithMovement, so that marker position and brightness are
// inverses. With a bar 300 wide, brightness 0.5 puts the marker at x = 165, and x = 165 gives back
// 1 - 0.55 + 0.05 = 0.5.
constexpr double kMarkerOffset = 1.05;

std::shared_ptr<platform::ImageView> imageView(const char* name) {
  auto image = platform::Image::named(name);
  // Without the image the view still gets a 20 by 20 frame, so it can be centred like any other.
  platform::Size size = image ? image->size() : platform::Size{20, 20};
  auto view = std::make_shared<platform::ImageView>(Rect(0, 0, size.width, size.height));
  view->setImage(image);
  view->setUserInteractionEnabled(false);
  return view;
}

}  // namespace

ColorPickerView::ColorPickerView(Rect frame) : View(frame) {
  showColor_ = std::make_shared<ColorSwatchView>(kSwatchFrame);
  addSubview(showColor_);
  crossHairs_ = imageView("colorPickerCrossHair.png");
  brightnessBar_ = imageView("colorPickerBrightnessBar.png");
  addSubview(crossHairs_);
  addSubview(brightnessBar_);

  gradientView_ = std::make_shared<GradientView>(kGradientFrame);
  gradientView_->setUserInteractionEnabled(false);
  addSubview(gradientView_);
  sendSubviewToBack(gradientView_.get());
  setMultipleTouchEnabled(true);
  auto map = std::make_shared<ColorMatrixView>(kColorMatrixFrame);
  map->setImage(platform::Image::named("colormap.png"));
  map->setUserInteractionEnabled(false);
  addSubview(map);
  // Sent back after the gradient, so the map ends up lowest, and the crosshair and marker stay
  // above both.
  sendSubviewToBack(map.get());
  currentBrightness_ = 0.5f;
  currentColor_ = Color();
}

void ColorPickerView::setColor(const Color& color) {
  currentColor_ = color;
  currentHue_ = hue(color);
  currentSaturation_ = saturation(color);
  currentBrightness_ = brightness(color);
  gradientView_->setTheColor(color);
  gradientView_->setupGradient();
  showColor_->setSwatchColor(color);
  crossHairs_->setCenter(Point{currentHue_ * kColorMatrixFrame.width() + kColorMatrixFrame.minX(),
                               (1 - currentSaturation_) * kColorMatrixFrame.height() + kColorMatrixFrame.minY()});
  brightnessBar_->setCenter(Point{(kMarkerOffset - currentBrightness_) * gradientView_->frame().width(), kMarkerY});
}

Color ColorPickerView::getColorShown() const {
  return Color::withHueSaturationBrightness(currentHue_, currentSaturation_, currentBrightness_, 1);
}

void ColorPickerView::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  for (auto* touch : touches) dispatchTouchEvent(touch->locationInView(this));
}

void ColorPickerView::touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  for (auto* touch : touches) dispatchTouchEvent(touch->locationInView(this));
}

void ColorPickerView::dispatchTouchEvent(Point p) {
  // The map spans y 120 to 377 and the bar 404 to 444, so one point never hits both. A point
  // outside both changes nothing.
  if (kColorMatrixFrame.contains(p)) {
    animateViewToPosition(*crossHairs_, p);
    updateHueSatWithMovement(p);
    // A new hue starts from the middle of the brightness bar.
    Point middle{kMarkerAfterMapTouchX, kMarkerY};
    animateViewToPosition(*brightnessBar_, middle);
    // Gives 1 - 150 / 300 + 0.05 = 0.55. It also redraws the swatch, which
    // updateHueSatWithMovement has just drawn with the previous brightness.
    updateBrightnessWithMovement(middle);
  } else if (gradientView_->frame().contains(p)) {
    animateViewToPosition(*brightnessBar_, Point{p.x, kMarkerY});
    updateBrightnessWithMovement(p);
  }
}

void ColorPickerView::updateHueSatWithMovement(Point p) {
  // The point must lie in the map for both values to stay within 0..1. For example (160, 248.5)
  // gives hue 149 / 298 = 0.5 and saturation 1 - 128.5 / 257 = 0.5.
  currentHue_ = static_cast<float>((p.x - kColorMatrixFrame.minX()) / kColorMatrixFrame.width());
  currentSaturation_ = static_cast<float>(1 - (p.y - kColorMatrixFrame.minY()) / kColorMatrixFrame.height());
  // The 0.5 does not show in the bar, because setupGradient takes only hue and saturation from
  // this colour.
  gradientView_->setTheColor(Color::withHueSaturationBrightness(currentHue_, currentSaturation_, 0.5f, 1));
  gradientView_->setupGradient();
  currentColor_ = Color::withHueSaturationBrightness(currentHue_, currentSaturation_, currentBrightness_, 1);
  showColor_->setSwatchColor(currentColor_);
}

void ColorPickerView::updateBrightnessWithMovement(Point p) {
  // Left of 15 points the brightness passes 1; making the colour clamps it.
  currentBrightness_ = static_cast<float>(1.0 - p.x / gradientView_->frame().width() + 0.05);
  showColor_->setSwatchColor(
      Color::withHueSaturationBrightness(currentHue_, currentSaturation_, currentBrightness_, 1));
}

void ColorPickerView::animateViewToPosition(platform::View& view, Point p) {
  // The block holds the view by reference, so the view has to live until the block has run.
  View::animate(kMoveSeconds, [&view, p] {
    view.setCenter(p);
    view.setTransform(platform::AffineTransform::identity());
  });
}

}  // namespace tandor
