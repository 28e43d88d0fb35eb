#pragma once
// The views that feed a remote session from the browser screen, as the interface file would
// hold them: the key bar shown above the system keyboard, the off-screen field that captures
// the keyboard's typing for the framebuffer engine, the game keyboard's keys and the game and
// app buttons that hide together. The buttons come without actions; the browser screen connects
// them. The key bar's titles are the session key input's.
#include <memory>
#include <vector>

#include "browser/session/SessionCaptureField.h"
#include "browser/session/SessionKeyInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace tandor {

struct SessionControlViews {
  std::shared_ptr<platform::View> accessory;
  std::vector<std::shared_ptr<platform::Button>> keyBarItems;
  std::shared_ptr<SessionCaptureField> keyboardHiddenTextView;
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
