/*
 * Turns touches on a round view into knob positions and angles for a delegate. The constructor
 * derives the knob size and inner rim from the radius and stacks three images, and the touch
 * handlers then show, move and hide them. Each handler updates the images first and calls the
 * delegate last, if one is set. Key names, held keys and the sector are only stored here, for the
 * code that maps angles to keys.
 */
#include "session/input/JoystickView.h"

#include <cmath>

#include "platform/foundation/Text.h"
#include "platform/ui/Image.h"

namespace tandor {

using platform::Point;
using platform::Rect;

// The sizes are truncated to whole points: radius 50 gives a 20-point knob and an adjustment of
// 15, so the inner rim lies 35 points from the centre.
JoystickView::JoystickView(Rect frame, int radius, const std::string& keystrokes)
    : View(Rect(frame.origin.x, frame.origin.y, 2.0 * radius, 2.0 * radius)),
      radius_(radius),
      controlsize_(static_cast<int>(radius / 2.5)),
      adjustmentforimage_(static_cast<int>(radius * 0.3)),
      keystroke_(platform::text::split(keystrokes, ",")) {
  setBackgroundColor(platform::Color::clear());
  Rect whole(0, 0, 2.0 * radius, 2.0 * radius);
  joystickBase_ = std::make_shared<platform::ImageView>(whole);
  joystickBase_->setImage(platform::Image::named(kJoystickBaseImage));
  joystickSelected_ = std::make_shared<platform::ImageView>(whole);
  joystickSelected_->setImage(platform::Image::named(kJoystickBaseImage));
  joystickSelected_->setHidden(true);
  joystickControl_ = std::make_shared<platform::ImageView>(Rect(0, 0, controlsize_, controlsize_));
  joystickControl_->setImage(platform::Image::named(kJoystickKnobImage));
  joystickControl_->setHidden(true);
  addSubview(joystickBase_);
  addSubview(joystickSelected_);
  // The knob is added last so that it is drawn above both base images.
  addSubview(joystickControl_);
}

JoystickView::~JoystickView() {
  keystroke_.clear();
  delegate_ = nullptr;
}

// Shifts the corner by half a knob before measuring. With radius 50, a corner at (50, 50) puts the
// knob's centre at (60, 60), about 14.1 from the middle.
double JoystickView::calculateDistance(double x, double y) const {
  int half = controlsize_ / 2;
  return std::sqrt(std::pow(x + half - radius_, 2) + std::pow(y + half - radius_, 2));
}

bool JoystickView::isControlWithinLimits(double x, double y) const {
  return calculateDistance(x, y) <= radius_ - adjustmentforimage_;
}

// Because y grows downwards, (50, 100) with radius 50 gives +pi/2. The exact centre gives 0, the
// same as pointing right.
float JoystickView::angleAt(Point p) const { return static_cast<float>(std::atan2(p.y - radius_, p.x - radius_)); }

void JoystickView::placeKnob(Point topLeft) {
  joystickControl_->setFrame(Rect(topLeft, joystickControl_->frame().size));
}

void JoystickView::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  if (touches.empty()) return;
  Point p = touches.front()->locationInView(this);
  joystickSelected_->setHidden(false);
  if (isControlWithinLimits(p.x, p.y)) {
    joystickControl_->setHidden(false);
    placeKnob(p);
  }
  if (delegate_) delegate_->joystickControlBeganAngle(*this, angleAt(p));
}

void JoystickView::touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  if (touches.empty()) return;
  Point p = touches.front()->locationInView(this);
  float angle = angleAt(p);
  if (isControlWithinLimits(p.x, p.y)) {
    placeKnob(p);
  } else {
    // Beyond the rim the knob's centre is pinned to it along the finger's direction: radius 50 and
    // angle 0 put it at (85, 50).
    double rim = radius_ - adjustmentforimage_;
    joystickControl_->setCenter({radius_ + std::cos(angle) * rim, radius_ + std::sin(angle) * rim});
  }
  if (delegate_) {
    // The x and y passed on are the finger's raw view coordinates, not limited to the rim.
    delegate_->joystickControlDidUpdateXspeedYspeedAngle(*this, static_cast<float>(p.x), static_cast<float>(p.y),
                                                         angle);
  }
}

void JoystickView::touchesEnded(const std::vector<platform::Touch*>&, const platform::Event&) {
  joystickSelected_->setHidden(true);
  joystickControl_->setHidden(true);
  if (delegate_) delegate_->joystickControlEnded(*this);
}

// An interrupted touch ends like a lifted finger, so the delegate gets its end call and can
// release held keys.
void JoystickView::touchesCancelled(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  touchesEnded(touches, event);
}

}  // namespace tandor
