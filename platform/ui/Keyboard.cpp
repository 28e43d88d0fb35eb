/*
 * Keeps the state of one shared on-screen keyboard, computes its frame from that state, tells
 * observers of changes and draws the keys. show() and hide() work out the begin and end frames
 * with frameWhen() and post them around the flip of visible_. The accessory is kept apart from the
 * keyboard's frame, and accessoryAt() gives it a host view only when touches are looked up.
 */
#include "platform/ui/Keyboard.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/View.h"

namespace platform {

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

Rect Keyboard::frameWhen(bool visible) const {
  Rect screen = Screen::main().bounds();
  // No keys means no height, even when one was set; otherwise a set height wins over the default.
  // On a screen 568 high with the default 216, the top is at 352 while shown and at 568 while
  // hidden.
  double h = !keys_ ? 0 : height_ > 0 ? height_ : (Device::isPad() ? 264 : 216);
  // Below the screen while hidden, docked at the bottom while shown.
  return Rect(0, visible ? screen.height() - h : screen.height(), screen.width(), h);
}

Rect Keyboard::frame() const { return frameWhen(visible_); }

void Keyboard::setHeight(double height) {
  // Taken before height_ changes, as frame() is computed from it.
  Rect before = frame();
  height_ = height;
  if (visible_) post(UIKeyboardDidChangeFrameNotification, before, frame());
}

void Keyboard::show(std::shared_ptr<View> accessory, bool besideHardwareKeyboard) {
  bool keys = !hardware_ || besideHardwareKeyboard;
  if (!keys && !accessory) {
    hide();
    return;
  }
  // Going between keys and accessory alone changes the height, so the old keyboard goes down with
  // its own frame first. This must come before the two assignments below: hide() reads keys_ for
  // its frames and clears accessory_.
  if (visible_ && keys != keys_) hide();
  keys_ = keys;
  accessory_ = std::move(accessory);
  // Already up in the same form: the accessory is swapped without notifications.
  if (visible_) return;
  Rect begin = frameWhen(false), end = frameWhen(true);
  post(UIKeyboardWillShowNotification, begin, end);
  // Flipped between the notifications, so an observer calling frame() gets the old place during
  // "will show" and the new one during "did show". hide() keeps the same order.
  visible_ = true;
  post(UIKeyboardDidChangeFrameNotification, begin, end);
  post(UIKeyboardDidShowNotification, begin, end);
}

View* Keyboard::accessoryAt(Point p) {
  if (!visible_ || !accessory_) return nullptr;
  if (!accessoryHost_) accessoryHost_ = std::make_shared<View>(Rect());
  // Set at each lookup, so the host follows a change of the screen's size.
  accessoryHost_->setFrame(Screen::main().bounds());
  if (accessory_->superview() != accessoryHost_.get()) {
    accessory_->removeFromSuperview();
    accessoryHost_->addSubview(accessory_);
  }
  // Where the screen draws it: across the bottom, on top of the keyboard.
  Rect drawn(0, frame().minY() - accessory_->frame().height(), accessory_->frame().width(),
             accessory_->frame().height());
  if (accessory_->frame() != drawn) accessory_->setFrame(drawn);
  View* hit = accessoryHost_->hitTest(p);
  // A hit on the host itself means the point missed the accessory; nullptr leaves the touch to the
  // window below.
  return hit == accessoryHost_.get() ? nullptr : hit;
}

void Keyboard::hide() {
  // Detached only while it is still in the host, so an accessory that was moved into another view
  // stays there.
  if (accessory_ && accessoryHost_ && accessory_->superview() == accessoryHost_.get())
    accessory_->removeFromSuperview();
  accessory_.reset();
  if (!visible_) return;
  Rect begin = frameWhen(true), end = frameWhen(false);
  post(UIKeyboardWillHideNotification, begin, end);
  visible_ = false;
  post(UIKeyboardDidChangeFrameNotification, begin, end);
  post(UIKeyboardDidHideNotification, begin, end);
}

void Keyboard::post(const char* name, Rect begin, Rect end) {
  screenChanges::changed();
  NotificationCenter::defaultCenter().post(
      name, this,
      Dictionary{{UIKeyboardFrameBeginUserInfoKey, rectValue(begin)}, {UIKeyboardFrameEndUserInfoKey, rectValue(end)}});
}

void Keyboard::draw(Canvas& canvas) const {
  Rect f = frame();
  if (f.height() <= 0) return;
  canvas.fillRect(f, look::kTrack);
  static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Four rows of ten key widths. At 320 by 216 a key is 32 wide and 54 high, and the letter size
  // is the least of 20, 24.3 and 17.6, so 17.6; the words take 15.
  double rowHeight = f.height() / 4, keyWidth = f.width() / 10;
  TextStyle letter{Font::systemFontOfSize(std::min({20.0, rowHeight * 0.45, keyWidth * 0.55})), look::kText,
                   TextAlignment::Center};
  TextStyle word = letter;
  word.font.size = std::min(15.0, letter.font.size);
  auto key = [&](Rect r, const std::string& label) {
    Rect inner(r.minX() + 3, r.minY() + 4, r.width() - 6, r.height() - 8);
    canvas.fillRoundedRect(inner, 5, look::kWhite);
    canvas.drawText(label, inner, label.size() > 1 ? word : letter);
  };
  for (int row = 0; row < 3; ++row) {
    std::string letters = kRows[row];
    // Centres shorter rows: nine letters of width 32 start at 160 - 144 = 16, half a key in.
    double x = f.midX() - letters.size() * keyWidth / 2;
    for (std::size_t i = 0; i < letters.size(); ++i) {
      key(Rect(x + i * keyWidth, f.minY() + row * rowHeight, keyWidth, rowHeight), letters.substr(i, 1));
    }
  }
  double bottom = f.minY() + 3 * rowHeight;
  key(Rect(f.minX(), bottom, keyWidth * 2, rowHeight), "123");
  key(Rect(f.minX() + keyWidth * 2, bottom, keyWidth * 6, rowHeight), "space");
  key(Rect(f.minX() + keyWidth * 8, bottom, keyWidth * 2, rowHeight), "return");
}

Value Keyboard::rectValue(Rect r) { return Value(Array{r.minX(), r.minY(), r.width(), r.height()}); }

Rect Keyboard::rectFromUserInfo(const Dictionary& userInfo, const std::string& key) {
  auto it = userInfo.find(key);
  // A value that is not an array of exactly four entries counts as missing, so the indexing below
  // stays in range.
  if (it == userInfo.end() || !it->second.isArray() || it->second.array().size() != 4) return {};
  const auto& a = it->second.array();
  return Rect(a[0].doubleValue(), a[1].doubleValue(), a[2].doubleValue(), a[3].doubleValue());
}

}  // namespace platform
