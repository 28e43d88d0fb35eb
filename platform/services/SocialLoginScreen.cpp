/*
 * Shows the sign-in page in a web view and offers each address it is about to load to the session,
 * which decides whether it is its redirect. The screen holds the session weakly, so it does not
 * keep an abandoned one alive. Both the redirect and Cancel dismiss the screen, and with no root
 * screen to present on, the session fails at once.
 */
#include "platform/services/SocialLoginScreen.h"

#include "platform/services/SocialSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

SocialLoginScreen::SocialLoginScreen(std::weak_ptr<SocialSession> session, std::string signInURL)
    : session_(std::move(session)), signInURL_(std::move(signInURL)) {}

SocialLoginScreen::~SocialLoginScreen() {
  // The web view is shared and may outlive this screen, to which it holds a plain delegate
  // pointer.
  if (webView_) webView_->setDelegate(nullptr);
}

void SocialLoginScreen::loadView() {
  auto bounds = Screen::main().bounds();
  webView_ = std::make_shared<WebView>(bounds);
  webView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  webView_->setDelegate(this);
  setView(webView_);
  std::weak_ptr<ViewController> self = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [self](BarButtonItem&) {
        if (auto screen = std::static_pointer_cast<SocialLoginScreen>(self.lock())) screen->cancelSelected();
      }));
  URLRequest request;
  request.url = request.mainDocumentURL = signInURL_;
  webView_->loadRequest(request);
}

void SocialLoginScreen::cancelSelected() {
  // The session's handler may present another screen: this one goes first.
  auto session = session_.lock();
  dismissViewController(true);
  if (session) session->cancelSignIn();
}

bool SocialLoginScreen::shouldStartLoadWithRequest(WebView&, const URLRequest& request, NavigationType) {
  auto session = session_.lock();
  // True from the session means the address was its own, even if the sign-in failed, so the screen
  // goes away in both cases. Returning false then stops the web view from trying to load the
  // redirect scheme as a page.
  if (!session || !session->handleOpenURL(request.url)) return true;
  dismissViewController(true);
  return false;
}

void presentSocialLoginScreen(SocialSession& session, const std::string& signInURL) {
  Window* window = Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) {
    session.changeState(SocialSessionState::ClosedLoginFailed,
                        SocialError{"com.social.sdk", 2, "No screen to sign in"});
    return;
  }
  // The session must be owned by a shared_ptr; otherwise this weak pointer is empty and neither
  // the redirect nor Cancel would reach it.
  auto screen = std::make_shared<SocialLoginScreen>(session.weak_from_this(), signInURL);
  auto navigation = std::make_shared<NavigationController>(screen);
  navigation->navigationBar()->setBarStyle(BarStyle::Black);
  root->presentViewController(navigation, true);
}

bool isSocialLoginScreenShown(const SocialSession& session) {
  Window* window = Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // Follows the chain of presented screens, starting above the root. The sign-in screen normally
  // sits inside a navigation controller, so the top screen of one is examined in its place.
  for (ViewController* shown = root ? root->presentedViewController() : nullptr; shown;
       shown = shown->presentedViewController()) {
    auto* navigation = dynamic_cast<NavigationController*>(shown);
    auto* screen = dynamic_cast<SocialLoginScreen*>(navigation ? navigation->topViewController() : shown);
    if (screen && screen->signsIn(session)) return true;
  }
  return false;
}

}  // namespace platform
