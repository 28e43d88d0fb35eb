#pragma once
// The device the application runs on: its idiom, hardware model ("hw.machine"), system version
// and processor count. The program sets idiom and model from its options; tests set them too.
#include <string>

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };

class Device {
 public:
  static UserInterfaceIdiom idiom();
  static void setIdiom(UserInterfaceIdiom idiom);
  static bool isPad() { return idiom() == UserInterfaceIdiom::Pad; }

  // The hardware model string that stands for the system value "hw.machine".
  static std::string model();
  static void setModel(const std::string& model);

  static std::string systemName() { return "Linux"; }
  static std::string systemVersion();
  static int processorCount();
};

}  // namespace platform
