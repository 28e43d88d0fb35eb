/*
 * Hands out one main screen, built on first use, and the external screens held in a shared list.
 * Connecting and disconnecting change that list before they post, so an observer that calls
 * screens() sees the new state.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"

namespace platform {
namespace {
std::vector<std::shared_ptr<Screen>>& externalScreens() {
  static std::vector<std::shared_ptr<Screen>> list;
  return list;
}
}  // namespace

Screen& Screen::main() {
  static Screen screen(Size{}, 2.0);
  return screen;
}

std::vector<Screen*> Screen::screens() {
  std::vector<Screen*> all{&main()};
  for (auto& s : externalScreens()) all.push_back(s.get());
  return all;
}

Rect Screen::bounds() const {
  // The main screen starts at {0, 0} and so follows the device idiom until both dimensions are set
  // above zero.
  if (size_.width > 0 && size_.height > 0) return Rect(Point{}, size_);
  return idiomBounds();
}

Rect Screen::idiomBounds() { return Device::isPad() ? Rect(0, 0, 768, 1024) : Rect(0, 0, 320, 480); }

std::shared_ptr<Screen> Screen::connectExternal(Size size, double scale) {
  auto screen = std::make_shared<Screen>(size, scale);
  externalScreens().push_back(screen);
  NotificationCenter::defaultCenter().post(UIScreenDidConnectNotification, screen.get());
  return screen;
}

void Screen::disconnectExternal(const std::shared_ptr<Screen>& screen) {
  auto& list = externalScreens();
  auto it = std::find(list.begin(), list.end(), screen);
  if (it == list.end()) return;
  list.erase(it);
  // The caller's shared_ptr still holds the screen after the list let go of it, so the posted
  // pointer is valid.
  NotificationCenter::defaultCenter().post(UIScreenDidDisconnectNotification, screen.get());
}

}  // namespace platform
