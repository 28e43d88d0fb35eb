#pragma once
// Screens: the main screen (portrait bounds by device idiom, a scale) and external screens,
// whose connection and disconnection post the platform's notifications with the screen as
// object.
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

inline constexpr const char* UIScreenDidConnectNotification = "UIScreenDidConnectNotification";
inline constexpr const char* UIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

class Screen {
 public:
  explicit Screen(Size size, double scale = 1.0) : size_(size), scale_(scale) {}

  // The main screen: 320 x 480 points on the phone, 768 x 1024 on the tablet (portrait, as the
  // platform reports it whatever the orientation), unless a test set a size; scale 2.
  static Screen& main();
  // The main screen first, then the connected external screens.
  static std::vector<Screen*> screens();

  Rect bounds() const;
  // The idiom's own screen, portrait, whatever size the window was given.
  static Rect idiomBounds();
  void setSize(Size size) { size_ = size; }  // {0, 0}: the idiom's size (main screen only)
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }

  // Tests plug and unplug external screens.
  static std::shared_ptr<Screen> connectExternal(Size size, double scale = 1.0);
  static void disconnectExternal(const std::shared_ptr<Screen>& screen);

 private:
  Size size_;
  double scale_;
};

}  // namespace platform
