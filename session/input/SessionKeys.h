#pragma once
// The user's keys to the rendering server: typed characters, special keys, modifiers and game
// or toolbar action keys as key messages (type 4, keysyms) and action-key messages (type 18),
// each written at once. Also the key toolbar's buttons with the arrow buttons' repeat, the
// keyboard view's events and the keyboard's visibility. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/TimerHandle.h"

namespace tandor {

class SessionInputHost;

// Modifier flags as the platform reports them.
enum ModifierFlag : std::uint32_t {
  kModifierCapsLock = 0x10000,
  kModifierShift = 0x20000,
  kModifierControl = 0x40000,
  kModifierOption = 0x80000,
  kModifierCommand = 0x100000,
  kModifierNumericPad = 0x200000,
  kModifierHelp = 0x400000,
};

// Tags of the key toolbar's buttons and of the browser's buttons of the same vocabulary.
enum KeyButtonTag : int {
  kKeyTagLeft = 1,
  kKeyTagUp = 2,
  kKeyTagDown = 3,
  kKeyTagRight = 4,
  kKeyTagEscape = 101,
  kKeyTagTab = 102,
  kKeyTagDelete = 103,
  kKeyTagInsert = 104,
  kKeyTagCopy = 105,
  kKeyTagCut = 106,
  kKeyTagPaste = 107,
  kKeyTagUploadImage = 108,
  kKeyTagUndo = 109,
  kKeyTagRedo = 110,
};

inline constexpr const char* kUploadImageForDocEditorNotification = "uploadImageForDocEditor";

class SessionKeys {
 public:
  static constexpr double kArrowRepeatDelay = 0.8;
  static constexpr double kArrowRepeatInterval = 0.1;

  explicit SessionKeys(SessionInputHost& host);
  ~SessionKeys();
  SessionKeys(const SessionKeys&) = delete;
  SessionKeys& operator=(const SessionKeys&) = delete;

  void sendKeyPressed(std::uint32_t character, bool pressed);
  void sendSpecialKeyPressed(std::uint32_t code, bool pressed);
  void sendModifierPressed(std::uint32_t flag, bool pressed);
  void sendActionKeyPressed(std::uint32_t code, bool pressed);

  void sendEscapeKey();
  void sendTabKey();
  void sendInsertKeyCode();
  void sendDeleteKeyCode();
  void sendBackspaceKeyCode();
  // 1 left, 2 up, 3 down, 4 right; any other value sends keysym 0.
  void sendArrowKeyCode(int arrow);
  void sendCmdOptEsc();

  // Types a UTF-8 string: each character down and up, a line feed as return. A character
  // outside the basic plane goes out as one Unicode keysym.
  void sendKeyTyped(const std::string& text);
  // The same, only while the keyboard view is first responder.
  void keyTyped(const std::string& text);

  // Types Ctrl with a letter for the server whatever the keyboard view does: the Ctrl latch and
  // modifier change around the letter (the pasting that ends an image upload).
  void sendControlCombination(const std::string& letter);

  // Sends the modifiers whose state changed since the last call. The browser face switches
  // these messages off (setSendsModifierChanges(false)); the flags are still followed.
  void flagsChanged(std::uint32_t flags);
  void setSendsModifierChanges(bool sends) { sendsModifierChanges_ = sends; }

  // A key button: decided by its tag, then by its title. `sender` is the notification object
  // of the image-upload button.
  void specialKeyPressed(int tag, const std::string& title, const void* sender = nullptr);
  // The repeat timer's tick with the timer's "tag" (nothing happens without one).
  void arrowKeysRepeat(const std::optional<std::string>& tag);
  void cancelArrowKey();
  bool arrowRepeating() const { return keyTimer_.isActive(); }

  // The keyboard view's events.
  void editingStarted();
  void editingEnded();
  void arrowKeyPressedWithDirection(int direction);
  void deleteKeyPressed();
  void textInserted(const std::string& text);

  // Keyboard visibility ("toggleKeyboard", "showKeyboard", "hideKeyboard", "sk", "hk").
  void toggleKeyboard();
  void showKeyboard();
  void hideKeyboard();

  bool specialkeyCtrlDown() const { return specialkeyCtrlDown_; }
  bool specialkeyAltDown() const { return specialkeyAltDown_; }
  bool specialkeyFnDown() const { return specialkeyFnDown_; }

 private:
  void sendKeysym(std::uint32_t keysym, bool pressed);
  void startArrowTimer(double seconds, const std::string& tag);
  void stopArrowTimer();
  // Ctrl with a letter; `type` sends the letter (keyTyped or sendKeyTyped).
  void controlCombination(const std::string& letter, void (SessionKeys::*type)(const std::string&));

  SessionInputHost& host_;
  platform::TimerHandle keyTimer_;
  std::uint32_t queuedModifiers_ = 0;
  bool sendsModifierChanges_ = true;
  bool specialkeyCtrlDown_ = false;
  bool specialkeyAltDown_ = false;
  bool specialkeyFnDown_ = false;
};

}  // namespace tandor
