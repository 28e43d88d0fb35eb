#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace platform {

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

Rect Keyboard::frameWhen(bool visible) const {
  Rect screen = Screen::main().bounds();
  double h = height_ > 0 ? height_ : (Device::isPad() ? 264 : 216);
  // Below the screen while hidden, docked at the bottom while shown.
  return Rect(0, visible ? screen.height() - h : screen.height(), screen.width(), h);
}

Rect Keyboard::frame() const { return frameWhen(visible_); }

void Keyboard::setHeight(double height) {
  Rect before = frame();
  height_ = height;
  if (visible_) post(UIKeyboardDidChangeFrameNotification, before, frame());
}

void Keyboard::show(std::shared_ptr<View> accessory) {
  accessory_ = std::move(accessory);
  if (visible_) return;
  Rect begin = frameWhen(false), end = frameWhen(true);
  post(UIKeyboardWillShowNotification, begin, end);
  visible_ = true;
  post(UIKeyboardDidChangeFrameNotification, begin, end);
  post(UIKeyboardDidShowNotification, begin, end);
}

void Keyboard::hide() {
  accessory_.reset();
  if (!visible_) return;
  Rect begin = frameWhen(true), end = frameWhen(false);
  post(UIKeyboardWillHideNotification, begin, end);
  visible_ = false;
  post(UIKeyboardDidChangeFrameNotification, begin, end);
  post(UIKeyboardDidHideNotification, begin, end);
}

void Keyboard::post(const char* name, Rect begin, Rect end) {
  NotificationCenter::defaultCenter().post(
      name, this, Dictionary{{UIKeyboardFrameBeginUserInfoKey, rectValue(begin)}, {UIKeyboardFrameEndUserInfoKey, rectValue(end)}});
}

Value Keyboard::rectValue(Rect r) { return Value(Array{r.minX(), r.minY(), r.width(), r.height()}); }

Rect Keyboard::rectFromUserInfo(const Dictionary& userInfo, const std::string& key) {
  auto it = userInfo.find(key);
  if (it == userInfo.end() || !it->second.isArray() || it->second.array().size() != 4) return {};
  const auto& a = it->second.array();
  return Rect(a[0].doubleValue(), a[1].doubleValue(), a[2].doubleValue(), a[3].doubleValue());
}

}  // namespace platform
