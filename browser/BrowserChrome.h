#pragma once
// The browser screen's fixed views, as its interface file would hold them: the two bars with
// their buttons, the address field and title, the full-screen controls, the session buttons,
// the search bar, the game keyboard and the two message strips. Built in code for the idiom,
// across the screen's width, each button wired to its command beside where it is built; the
// browser screen places and shows them.
#include <memory>

#include "browser/SessionControlViews.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace tandor {

class BrowserCommandController;

struct BrowserChrome {
  std::shared_ptr<platform::NavigationBar> navigationBar;   // top
  std::shared_ptr<platform::NavigationBar> navigationBar2;  // bottom
  std::shared_ptr<platform::TextField> urlTextField;
  std::shared_ptr<platform::Label> activeWebViewTitle;
  std::shared_ptr<platform::Button> activeWebViewBackButton, activeWebViewForwardButton, fullScreenBackButton;
  std::shared_ptr<platform::Button> refreshButton, stopButton, settingsButton, bookmarkButton, flashButton;
  std::shared_ptr<platform::Button> fullScreenButton, downsizeButton, keyboardButton, iPhoneKeyboardButton;
  std::shared_ptr<platform::Button> downloadButton, plusButton, webModeButton, mouseModeToggleButton;
  // The session's input mode: segment 0 touch, 1 mouse pointer, 2 drag.
  std::shared_ptr<platform::SegmentedControl> mouseModeButton;
  std::shared_ptr<platform::Button> webPagesButton, urlToggleButton;
  std::shared_ptr<platform::View> searchaccessory;
  std::shared_ptr<platform::View> gamingKeyboard;
  std::shared_ptr<platform::View> messageView, messageBottomView;
  std::shared_ptr<platform::Label> messageLabel, messageBottomLabel;
  std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;
  SessionControlViews sessionControls;

  // The views for a screen `width` x `height` points; the buttons without actions.
  static BrowserChrome make(double width, double height);
  // Wires each button's events to the command it runs, and binds the buttons whose enabled
  // state follows a command (Back, Forward) to it.
  void wire(BrowserCommandController& commands) const;
  // Puts the bars, fields and buttons into `view` (the full-screen controls, overlays and
  // message strips are placed by the layout pass).
  void install(platform::View& view) const;
};

}  // namespace tandor
