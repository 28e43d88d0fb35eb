#pragma once
// One on-screen joystick: a circle of radius r (the view is 2r x 2r) with a knob that follows
// the finger within the circle's inner rim. It reports the finger's angle to its delegate and
// keeps the four key names of its sectors (right, down, left, up) and the key now held.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace tandor {

class JoystickView;

class JoystickDelegate {
 public:
  virtual ~JoystickDelegate() = default;
  // Angles in radians: 0 to the right, +pi/2 down, +-pi left, -pi/2 up.
  virtual void joystickControlBeganAngle(JoystickView&, float /*angle*/) {}
  virtual void joystickControlMoved() {}
  virtual void joystickControlEnded(JoystickView&) {}
  virtual void joystickControlDidUpdateXspeedYspeedAngle(JoystickView&, float /*x*/, float /*y*/, float /*angle*/) {}
};

inline constexpr const char* kJoystickBaseImage = "JoystickContainer_trans.png";
inline constexpr const char* kJoystickKnobImage = "Joystick_norm.png";

class JoystickView : public platform::View {
 public:
  // The frame's size is ignored: the view is (x, y, 2r, 2r). `keystrokes` is comma-separated.
  JoystickView(platform::Rect frame, int radius, const std::string& keystrokes);
  ~JoystickView() override;

  int radius() const { return radius_; }
  int controlsize() const { return controlsize_; }
  int adjustmentforimage() const { return adjustmentforimage_; }
  const std::vector<std::string>& keystroke() const { return keystroke_; }
  void setKeystroke(std::vector<std::string> keys) { keystroke_ = std::move(keys); }
  int keystroke1() const { return keystroke1_; }
  void setKeystroke1(int key) { keystroke1_ = key; }
  int keystroke2() const { return keystroke2_; }
  void setKeystroke2(int key) { keystroke2_ = key; }
  int sector() const { return sector_; }
  void setSector(int sector) { sector_ = sector; }
  JoystickDelegate* delegate() const { return delegate_; }
  void setDelegate(JoystickDelegate* delegate) { delegate_ = delegate; }

  // For a knob whose top-left corner is at (x, y): the knob centre's distance from the
  // joystick's centre, and whether it stays within the inner rim.
  double calculateDistance(double x, double y) const;
  bool isControlWithinLimits(double x, double y) const;
  // The angle of a point seen from the centre, in radians.
  float angleAt(platform::Point p) const;

  const platform::ImageView& knobImage() const { return *joystickControl_; }

  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesCancelled(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;

 private:
  void placeKnob(platform::Point topLeft);

  int radius_;
  int controlsize_;
  int adjustmentforimage_;
  std::vector<std::string> keystroke_;
  int keystroke1_ = 0;
  int keystroke2_ = 0;
  int sector_ = 0;
  std::shared_ptr<platform::ImageView> joystickBase_;
  std::shared_ptr<platform::ImageView> joystickSelected_;
  std::shared_ptr<platform::ImageView> joystickControl_;
  JoystickDelegate* delegate_ = nullptr;
};

}  // namespace tandor
