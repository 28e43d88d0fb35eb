#include "platform/services/SocialLoginScreen.h"

#include "platform/services/SocialSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

SocialLoginScreen::SocialLoginScreen(std::weak_ptr<SocialSession> session, std::string signInURL)
    : session_(std::move(session)), signInURL_(std::move(signInURL)) {}

SocialLoginScreen::~SocialLoginScreen() {
  if (webView_) webView_->setDelegate(nullptr);
}

void SocialLoginScreen::loadView() {
  auto bounds = Screen::main().bounds();
  webView_ = std::make_shared<WebView>(bounds);
  webView_->setDelegate(this);
  setView(webView_);
  URLRequest request;
  request.url = request.mainDocumentURL = signInURL_;
  webView_->loadRequest(request);
}

bool SocialLoginScreen::shouldStartLoadWithRequest(WebView&, const URLRequest& request, NavigationType) {
  auto session = session_.lock();
  if (!session || !session->handleOpenURL(request.url)) return true;
  dismissViewController(true);
  return false;
}

void presentSocialLoginScreen(SocialSession& session, const std::string& signInURL) {
  Window* window = Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) {
    session.changeState(SocialSessionState::ClosedLoginFailed, SocialError{"com.social.sdk", 2, "No screen to sign in"});
    return;
  }
  root->presentViewController(std::make_shared<SocialLoginScreen>(session.weak_from_this(), signInURL), true);
}

bool isSocialLoginScreenShown(const SocialSession& session) {
  Window* window = Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  for (ViewController* shown = root ? root->presentedViewController() : nullptr; shown;
       shown = shown->presentedViewController()) {
    if (auto* screen = dynamic_cast<SocialLoginScreen*>(shown); screen && screen->signsIn(session)) return true;
  }
  return false;
}

}  // namespace platform
