#pragma once
// The simulated system keyboard. It rises when a key-input view becomes first responder and
// falls when it resigns, posting the platform's keyboard notifications with the keyboard's
// frame in screen coordinates (user-info keys below, each an array x, y, width, height). With a
// hardware keyboard attached (the desktop's) no keys show, as on the platform: only an
// accessory rises, docked at the bottom, in a keyboard frame of no height; a responder may still
// ask for the keys beside the hardware keyboard (one whose keyboard is part of what it shows).
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace platform {

class Canvas;
class View;

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

class Keyboard {
 public:
  static Keyboard& shared();

  bool isVisible() const { return visible_; }
  // The frame in screen coordinates: docked at the bottom of the main screen while visible.
  Rect frame() const;
  // The keyboard's height; a test may change it (a different layout) while it is up, which
  // posts the frame-change notification.
  double height() const { return height_; }
  void setHeight(double height);
  // The accessory of the current first responder, or nullptr.
  std::shared_ptr<View> accessoryView() const { return accessory_; }

  void show(std::shared_ptr<View> accessory, bool besideHardwareKeyboard = false);
  // The view of the accessory at `p` (window points) where the keyboard draws it, or nullptr: it
  // lies above the window, so it takes the touches there first.
  View* accessoryAt(Point p);
  void setHardwareKeyboardAttached(bool attached) { hardware_ = attached; }
  void hide();

  // A plain grid of keys in the keyboard's frame.
  void draw(Canvas& canvas) const;

  static Value rectValue(Rect r);
  // The frame stored under `key` in a notification's user info, or the zero rectangle.
  static Rect rectFromUserInfo(const Dictionary& userInfo, const std::string& key);

 private:
  Keyboard() = default;
  Rect frameWhen(bool visible) const;
  void post(const char* name, Rect begin, Rect end);

  bool visible_ = false;
  bool keys_ = true;   // the keys show (not only an accessory above a hardware keyboard)
  double height_ = 0;  // 0: the default for the idiom and orientation
  std::shared_ptr<View> accessory_;
  // Holds the accessory while it takes touches: a view the size of the screen whose points are
  // the window's, with the accessory where it is drawn.
  std::shared_ptr<View> accessoryHost_;
  bool hardware_ = false;
};

}  // namespace platform
