#pragma once
// The views that feed a remote session from the browser screen, as the interface file would
// hold them: the key bar shown above the system keyboard, the off-screen field that captures
// the keyboard's typing for the framebuffer engine, the game keyboard's keys and the game and
// app buttons that hide together. The buttons come without actions;
// the browser screen connects them.
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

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

struct SessionControlViews {
  std::shared_ptr<platform::View> accessory;
  std::vector<std::shared_ptr<platform::Button>> keyBarItems;
  std::shared_ptr<platform::TextField> keyboardHiddenTextView;
  // Inside the game keyboard: keys that type their title, and keys named by tag or title.
  std::vector<std::shared_ptr<platform::Button>> gameNormalKeys, gameSpecialKeys;
  std::shared_ptr<platform::Button> gameHomeButton, gameRefreshButton, appBackButton, appKeyboardButton,
      appMouseModeButton, gameShareButton, gameSpecialKeyboardButton;

  // The views for a screen `width` points wide; the game keys go into `gamingKeyboard`.
  static SessionControlViews make(double width, platform::View& gamingKeyboard);
  // The nine buttons that hideCustomButtons hides and shows together.
  std::vector<platform::Button*> gameAndAppButtons(platform::Button& keyboardButton,
                                                   platform::Button& mouseModeToggleButton) const;
};

}  // namespace tandor
