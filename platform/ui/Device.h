#pragma once
// The device the application runs on: its idiom, hardware model ("hw.machine"), system version
// and processor count. The program sets idiom and model from its options; tests set them too.
#include <string>

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };

// The platform's orientation values.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6
};
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };
inline bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
// A set of interface orientations, one bit per orientation value.
using InterfaceOrientationMask = unsigned;
inline constexpr InterfaceOrientationMask orientationBit(InterfaceOrientation o) { return 1u << static_cast<int>(o); }
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskAll =
    orientationBit(InterfaceOrientation::Portrait) | orientationBit(InterfaceOrientation::PortraitUpsideDown) |
    orientationBit(InterfaceOrientation::LandscapeLeft) | orientationBit(InterfaceOrientation::LandscapeRight);

inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

class Device {
 public:
  static UserInterfaceIdiom idiom();
  static void setIdiom(UserInterfaceIdiom idiom);
  static bool isPad() { return idiom() == UserInterfaceIdiom::Pad; }

  // The physical orientation; setting it (as turning the device does) posts
  // UIDeviceOrientationDidChangeNotification when it changes.
  static DeviceOrientation orientation();
  static void setOrientation(DeviceOrientation orientation);

  // The hardware model string that stands for the system value "hw.machine".
  static std::string model();
  static void setModel(const std::string& model);

  static std::string systemName() { return "Linux"; }
  static std::string systemVersion();
  // The processors this process may use.
  static int processorCount();
};

}  // namespace platform
