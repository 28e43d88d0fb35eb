// The browser screen's controls for a remote session: the keyboard button and the key bar above
// the system keyboard, the mouse-mode control and toggle, the game and app buttons, and the
// screen's answers to the system keyboard rising and falling. The keys they send are the session
// key input's.
#include "browser/BrowserViewControllerMembers.h"

#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Keyboard.h"
#include "session/SessionEngine.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCScrollerView.h"

namespace tandor {

namespace {

// Connects the on-screen controls of a remote session to the screen and keeps the system keyboard
// in step with the session. connectSessionControls attaches the buttons and observers; after that,
// presses go to the screen's methods, and keyboard notifications reach keyboardWasShown,
// keyboardWasHidden and keyboardMoved, which adjust the framebuffer scroller and the capture of
// typing. A hidden text field raises the keyboard, and sessionKeyboardTab_ remembers the tab it
// was raised for. The remaining methods cycle the mouse mode and serve the game and app buttons.
constexpr const char* kChangeMouseModeNotification = "changeMouseMode";
constexpr const char* kHomePageNotifyNotification = "homePageNotify";
constexpr const char* kPublishOnceKey = "FBGamesPublishYES";

// What a mouse mode looks like to the user: the toggle button's image, and the notice text, which
// is passed through localized() when shown.
struct MouseModeLook {
  const char* image;
  const char* notice;
};

// By mode: 0 touch, 1 mouse pointer, 2 drag.
constexpr MouseModeLook kMouseModeLooks[] = {
    {"finger.png", "Touch mode active..."},
    {"pointer.png", "Mouse mode active..."},
    {"drag_hand.png", "Drag mode active..."},
};

}  // namespace

// Expects the controls to be built already: the hidden text field is used without a check, while
// the game home, share and keyboard buttons may be absent.
void BrowserViewController::Members::connectSessionControls() {
  auto& controls = chrome_.sessionControls;
  controls.keyboardHiddenTextView->setDelegate(&screen_);
  sessionKeys_.setCaptureField(controls.keyboardHiddenTextView);
  controls.keyboardHiddenTextView->onSessionKey = [this](std::uint32_t character) {
    sessionKeys_.typeDesktopKey(character);
  };
  screen_.view()->addSubview(controls.keyboardHiddenTextView);
  using platform::Control;
  for (const auto& item : controls.keyBarItems) {
    item->addTarget(platform::ControlEventTouchUpInside,
                    [this](Control& c) { screen_.specialKeyPressed(static_cast<platform::Button&>(c)); });
  }
  for (const auto& key : controls.gameNormalKeys) {
    // Press and release are reported separately so that a key can be held. The release also
    // listens for a finger lifted outside the button; without that, a key slid off would stay
    // down.
    key->addTarget(platform::ControlEventTouchDown,
                   [this](Control& c) { screen_.normalKeyPressed(static_cast<platform::Button&>(c)); });
    key->addTarget(platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside,
                   [this](Control& c) { screen_.normalKeyPressedUp(static_cast<platform::Button&>(c)); });
  }
  for (const auto& key : controls.gameSpecialKeys) {
    key->addTarget(platform::ControlEventTouchDown,
                   [this](Control& c) { screen_.specialActionKeyPressed(static_cast<platform::Button&>(c)); });
    key->addTarget(platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside,
                   [this](Control& c) { screen_.specialActionKeyPressedUp(static_cast<platform::Button&>(c)); });
  }
  if (controls.gameHomeButton) {
    controls.gameHomeButton->addTarget(platform::ControlEventTouchUpInside,
                                       [this](Control&) { screen_.gameHomePage(); });
  }
  if (controls.gameShareButton) {
    controls.gameShareButton->addTarget(platform::ControlEventTouchUpInside,
                                        [this](Control&) { screen_.heartButtonPressed(); });
  }
  if (controls.gameSpecialKeyboardButton) {
    controls.gameSpecialKeyboardButton->addTarget(platform::ControlEventTouchUpInside,
                                                  [this](Control&) { screen_.showFBGamesGamingKeyboard(); });
  }

  // The earlier registrations are dropped before new ones are added, so the list holds one set
  // however often this runs.
  sessionControlObservers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> handler) {
    sessionControlObservers_.push_back(center.addObserver(name, std::move(handler)));
  };
  on(kShowKeyboardNotification, [this](auto&) { screen_.showKeyboard(); });
  on(kHideKeyboardNotification, [this](auto&) { screen_.hideKeyboard(); });
  on(kChangeMouseModeNotification, [this](const platform::Notification& n) {
    auto mode = n.userInfo.find("mode");
    // A notification without a "mode" entry leaves the mode as it is.
    if (mode != n.userInfo.end()) screen_.changeMouseMode(mode->second.intValue());
  });
  on(kHomePageNotifyNotification, [this](auto&) { screen_.gameHomePage(); });
  on(platform::UIKeyboardDidShowNotification, [this](const platform::Notification& n) {
    screen_.keyboardWasShown(n.userInfo);
    // With the find box open, its field takes the keyboard.
    if (findInPage_.isOpen()) findInPage_.searchTextField()->becomeFirstResponder();
  });
  on(platform::UIKeyboardDidHideNotification, [this](auto&) {
    screen_.keyboardWasHidden();
    if (findInPage_.isOpen()) screen_.redrawViews(activemode_);
  });
  on(platform::UIKeyboardDidChangeFrameNotification,
     [this](const platform::Notification& n) { screen_.keyboardMoved(n.userInfo); });
}

// --- The keyboard and the key bar ---------------------------------------------------------

void BrowserViewController::keyboardToolbarButtonPressed() {
  // While the find box is open, the keyboard-shown observer gives the focus to its field, so the
  // box is closed before the session asks for the keyboard.
  if (m_->findInPage_.isOpen()) closeSearchBox();
  if (!framebufferEngineChosen()) {
    // The newer session's own keyboard view rises or falls.
    platform::NotificationCenter::defaultCenter().post(kToggleKeyboardNotification, this);
    return;
  }
  auto& field = *m_->chrome_.sessionControls.keyboardHiddenTextView;
  const auto& accessory = m_->chrome_.sessionControls.accessory;
  // Lowers the keyboard when it is up with the key bar. If it is up without the bar, the press
  // falls through and adds the bar instead.
  if (field.isFirstResponder() && field.inputAccessoryView() == accessory) {
    field.resignFirstResponder();
    return;
  }
  field.setInputAccessoryView(accessory);
  field.setReturnKeyType(platform::ReturnKeyType::Done);
  m_->raiseSessionKeyboard();
}

// Unlike the toolbar button, this does not toggle and leaves the accessory view as it is; with the
// other engine it does nothing.
void BrowserViewController::showKeyboard() {
  auto& field = *m_->chrome_.sessionControls.keyboardHiddenTextView;
  if (framebufferEngineChosen() && !field.isFirstResponder()) m_->raiseSessionKeyboard();
}

void BrowserViewController::Members::raiseSessionKeyboard() {
  // The owner is recorded before the field takes the focus, so sessionKeyboardFollowsShownTab has
  // a tab to compare with as soon as the keyboard is up.
  sessionKeyboardTab_ = screen_.activeBrowserObject();
  chrome_.sessionControls.keyboardHiddenTextView->becomeFirstResponder();
}

void BrowserViewController::Members::sessionKeyboardFollowsShownTab() {
  const auto& field = chrome_.sessionControls.keyboardHiddenTextView;
  if (!field || !field->isFirstResponder()) return;
  auto owner = sessionKeyboardTab_.lock();
  // The keyboard goes down if the tab it was raised for has been destroyed, is no longer the
  // active one, or has left the tab list.
  if (!owner || owner != screen_.activeBrowserObject() || !tabs_.indexOf(owner.get())) screen_.hideKeyboard();
}

void BrowserViewController::hideKeyboard() {
  auto& field = *m_->chrome_.sessionControls.keyboardHiddenTextView;
  if (!field.isFirstResponder()) return;
  // Puts the key bar back on the field, so that showKeyboard, which does not set it, raises the
  // keyboard with the bar next time.
  field.setInputAccessoryView(m_->chrome_.sessionControls.accessory);
  field.resignFirstResponder();
}

void BrowserViewController::keyboardWasShown(const platform::Dictionary& userInfo) {
  // Here the keyboard serves the address field, so the session's view and key capture are left
  // alone.
  if (m_->chrome_.urlTextField->isEditing()) return;
  if (auto* vnc = dynamic_cast<VNCView*>(m_->sessionControlsTarget())) {
    auto* scroller = vnc->getScrollerView();
    scroller->setKeyboardState(true);
    double height = platform::Keyboard::rectFromUserInfo(userInfo, platform::UIKeyboardFrameBeginUserInfoKey).height();
    // The keyboard's height becomes the bottom inset, so the lower part of the remote screen can
    // be scrolled clear of it: a keyboard 216 high gives an inset of 216.
    scroller->setContentInset({0, 0, height, 0});
  }
  m_->sessionKeys_.startCapturing();
}

// Undoes keyboardWasShown: the scroller loses its inset and captured typing is no longer observed.
void BrowserViewController::keyboardWasHidden() {
  if (auto* vnc = dynamic_cast<VNCView*>(m_->sessionControlsTarget())) {
    vnc->getScrollerView()->setKeyboardState(false);
    vnc->getScrollerView()->setContentInset({});
  }
  m_->sessionKeys_.observeCapturedTyping(false);
}

void BrowserViewController::keyboardMoved(const platform::Dictionary& userInfo) {
  auto* session = dynamic_cast<platform::View*>(m_->sessionControlsTarget());
  double top = platform::Keyboard::rectFromUserInfo(userInfo, platform::UIKeyboardFrameEndUserInfoKey).minY();
  // Typing is observed while the keyboard's top edge lies above the bottom of the session view.
  // With a view 700 high, a top at 480 turns it on and a top at 768 turns it off, as does having
  // no session view.
  m_->sessionKeys_.observeCapturedTyping(session && top < session->frame().height());
}

// --- Mouse modes --------------------------------------------------------------------------

int BrowserViewController::Members::showNextMouseMode() {
  auto& toggle = *chrome_.mouseModeToggleButton;
  // The button's tag holds the current mode and steps 0, 1, 2 and back to 0, which keeps the index
  // within the three looks.
  const int mode = toggle.tag() < 2 ? toggle.tag() + 1 : 0;
  toggle.setTag(mode);
  const MouseModeLook& look = kMouseModeLooks[mode];
  toggle.setImage(platform::Image::named(look.image), platform::ControlStateNormal);

  // A notice in the middle of the active tab's view over a dimmed veil, both fading away.
  auto tab = screen_.activeBrowserObject();
  const platform::Rect area = tab && tab->browser() ? tab->browser()->frame() : screen_.view()->bounds();
  // Centres a 240 by 180 box by stepping back half its size from the middle: an area of 320 by 480
  // at the origin puts it at 40, 150.
  const platform::Rect frame(area.minX() + area.width() / 2 - 120, area.minY() + area.height() / 2 - 90, 240, 180);
  auto veil = std::make_shared<platform::View>(frame);
  veil->setBackgroundColor(platform::Color::black());
  veil->setAlpha(0.4);
  auto notice = std::make_shared<platform::Label>(frame);
  notice->setText(platform::localized(look.notice));
  notice->setTextColor(platform::Color::white());
  notice->setFont(platform::Font::boldSystemFontOfSize(17));
  notice->setNumberOfLines(3);
  notice->setLineBreakMode(platform::LineBreakMode::WordWrap);
  notice->setTextAlignment(platform::TextAlignment::Center);
  notice->setBackgroundColor(platform::Color::gray(0, 0.7f));
  screen_.view()->addSubview(veil);
  screen_.view()->addSubview(notice);
  mouseModeNotice_ = notice;
  // The fade block captures by reference and so must run before this method returns. The
  // completion block comes later and holds its own shared pointers, which keep both views alive
  // until they are removed.
  platform::View::animate(
      1.0,
      [&] {
        veil->setAlpha(0);
        notice->setAlpha(0);
      },
      [veil, notice](bool) {
        veil->removeFromSuperview();
        notice->removeFromSuperview();
      });
  return mode;
}

// --- Game and app buttons -----------------------------------------------------------------

void BrowserViewController::gameHomePage() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  // A tab without a web content view skips the load but still has its address and title updated.
  if (auto* content = tab->content()) content->loadRequest(m_->model_.homepageURL());
  tab->updateLocationWithUrlAndTitle(m_->model_.homepageURL(), std::string(kLoadingTitle));
}

void BrowserViewController::showFBGamesGamingKeyboard() {
  // Chosen from what is on screen now: a hidden gaming keyboard stores 0, a visible one stores 1.
  // The setting is written before showGamingKeyboard runs.
  m_->settings_->setGAMINGKEYBOARD(m_->chrome_.gamingKeyboard->isHidden() ? 0 : 1);
  showGamingKeyboard();
}

void BrowserViewController::hideCustomButtons() {
  // Despite the name this is a toggle: a second call shows the buttons again.
  m_->hideButtons_ = !m_->hideButtons_;
  for (auto* button :
       m_->chrome_.sessionControls.gameAndAppButtons(*m_->chrome_.keyboardButton, *m_->chrome_.mouseModeToggleButton)) {
    button->setHidden(m_->hideButtons_);
  }
}

void BrowserViewController::connectToGameServer() {
  auto& sharing = facebookAppController();
  auto own = sharing->facebook();
  // In this state the session has a cached token and can be opened directly; otherwise the sharing
  // controller opens one.
  if (own && own->state() == platform::SocialSessionState::CreatedTokenLoaded) {
    platform::SocialSession::setActiveSession(own);
    // The handler can outlive the tab and the controller, so it holds both weakly and publishes
    // nothing if either is gone.
    std::weak_ptr<BrowserObject> weakTab = activeBrowserObject();
    std::weak_ptr<FacebookAppController> weakSharing = sharing;
    // The handler hears every later change of the session too (its close at quit among them):
    // only the opening publishes.
    own->openWithCompletionHandler([weakTab, weakSharing](platform::SocialSession&, platform::SocialSessionState state,
                                                          const std::optional<platform::SocialError>& error) {
      if (state != platform::SocialSessionState::Open || error) return;
      // Any stored value under this key suppresses publishing; the key is read here, not written.
      if (platform::UserDefaults::standard().stringForKey(kPublishOnceKey)) return;
      auto shared = weakSharing.lock();
      auto tab = weakTab.lock();
      if (shared && tab) shared->publishURL(*tab);
    });
  } else {
    sharing->openSession();
  }
  // Runs on both paths without waiting for the sharing session to open, so the remote session
  // starts even if that fails.
  startFlashSession();
}

}  // namespace tandor
