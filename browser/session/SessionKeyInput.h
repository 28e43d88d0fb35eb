#pragma once
// The keys that the browser screen's session controls send to the active tab's session view: the
// key bar above the system keyboard (Tab, Space, Esc, Del, the arrows, Done, and Ctrl, Alt and
// Fn, which latch until the next typed text), typing captured by an off-screen field for the
// framebuffer engine (typing lands after a one-blank sentinel, whose deletion means Backspace),
// and the game keys, pressed and let go.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "session/RemoteBrowserProtocol.h"

namespace tandor {

// The key bar's item titles; the arrows are told apart by their tags (1 left, 2 up, 3 down,
// 4 right).
inline constexpr const char* kKeyBarTab = "tab";
inline constexpr const char* kKeyBarSpace = "space";
inline constexpr const char* kKeyBarEsc = "esc";
inline constexpr const char* kKeyBarDel = "  del  ";
inline constexpr const char* kKeyBarCtrl = "  ctrl  ";
inline constexpr const char* kKeyBarAlt = "  alt  ";
inline constexpr const char* kKeyBarFn = " fn ";
inline constexpr const char* kKeyBarDone = "Done";

// Modifier masks for the session view's flagsChanged; 0 releases every modifier.
inline constexpr std::uint32_t kCtrlMask = 0x40000;
inline constexpr std::uint32_t kAltMask = 0x80000;
inline constexpr std::uint32_t kFnMask = 0x800000;

// What the capture field holds while it has the keyboard.
inline constexpr const char* kCaptureSentinel = " ";

class SessionKeyInput {
 public:
  // Answers the session view of the active tab, or nullptr.
  using Target = std::function<RemoteBrowserProtocol*()>;

  explicit SessionKeyInput(Target target) : target_(std::move(target)) {}
  SessionKeyInput(const SessionKeyInput&) = delete;
  SessionKeyInput& operator=(const SessionKeyInput&) = delete;

  // The off-screen field whose typing goes to the session.
  void setCaptureField(std::shared_ptr<platform::TextField> field) { field_ = std::move(field); }

  void specialKeyPressed(const platform::Button& item);
  // A desktop key beyond text, as the character code that desktopSessionKey gives it: typed to
  // the session, key down and key up.
  void typeDesktopKey(std::uint32_t character);
  // The capture field's text changed: what follows the sentinel is typed (with the latched
  // modifiers held around it), an emptied field is a Backspace; the sentinel is put back.
  void textChanged();
  void observeCapturedTyping(bool observe);
  // The keyboard rose: the field starts over at the sentinel and its typing is listened to.
  void startCapturing();
  // A game key: its title typed, or sent as an action key down or up.
  void typeGameKey(const platform::Button& key, bool pressed);
  // A game key named by its tag (an arrow) or its title, sent down or up.
  void sendSpecialGameKey(const platform::Button& key, bool pressed);

 private:
  Target target_;
  std::shared_ptr<platform::TextField> field_;
  bool ctrlDown_ = false, altDown_ = false, fnDown_ = false;
  platform::ObserverToken capturedTypingObserver_;
};

}  // namespace tandor
