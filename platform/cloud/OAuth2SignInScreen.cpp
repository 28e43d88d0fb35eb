/*
 * Shows a sign-in page in a web view and reports its end once, as a redirect address or as a
 * cancel. loadView builds the web view and the Cancel button, viewDidLoad starts the loading, and
 * shouldStartLoadWithRequest then tests the navigations the web view asks about. Both endings
 * share finished_, so whichever comes first silences the other. Neither takes the screen down;
 * dismissFromRootScreen does that.
 */
#include "platform/cloud/OAuth2SignInScreen.h"

#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
ViewController* rootScreen() {
  Window* window = Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  return root.get();
}
}  // namespace

// The page address is taken once, here, while the redirect test asks the session at each
// navigation. The lambda's shared pointer keeps the session alive as long as the screen.
OAuth2SignInScreen::OAuth2SignInScreen(const std::shared_ptr<OAuth2Session>& session, std::string initialHTML)
    : OAuth2SignInScreen(
          session->authorizationURL(), [session](const std::string& url) { return session->isRedirect(url); },
          std::move(initialHTML)) {}

OAuth2SignInScreen::OAuth2SignInScreen(std::string pageURL, std::function<bool(const std::string&)> isRedirect,
                                       std::string initialHTML)
    : ViewController("OAuth2SignInScreen"),
      pageURL_(std::move(pageURL)),
      isRedirect_(std::move(isRedirect)),
      initialHTML_(std::move(initialHTML)) {}

OAuth2SignInScreen::~OAuth2SignInScreen() {
  if (webView_) {
    // The web view is shared and may outlive the screen, so it must forget this delegate first;
    // stopping the load then cannot call into a screen being destroyed. It is null when loadView
    // never ran.
    webView_->setDelegate(nullptr);
    webView_->stopLoading();
  }
}

void OAuth2SignInScreen::loadView() {
  Rect bounds = Screen::main().bounds();
  auto root = std::make_shared<View>(Rect(0, 0, bounds.width(), bounds.height()));
  webView_ = std::make_shared<WebView>(Rect(0, 0, bounds.width(), bounds.height()));
  webView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  webView_->setDelegate(this);
  root->addSubview(webView_);
  setView(root);
  // The button hangs on this screen's own navigation item; a strong pointer in its action would
  // keep the screen alive through itself.
  std::weak_ptr<ViewController> self = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [self](BarButtonItem&) {
        if (auto screen = std::static_pointer_cast<OAuth2SignInScreen>(self.lock())) screen->cancelSelected();
      }));
}

void OAuth2SignInScreen::viewDidLoad() {
  // The placeholder goes in first, so that the request made after it replaces it.
  if (!initialHTML_.empty()) webView_->loadHTMLString(initialHTML_, "");
  webView_->loadRequest(URLRequest{.url = pageURL_});
}

bool OAuth2SignInScreen::shouldStartLoadWithRequest(WebView&, const URLRequest& request, NavigationType) {
  if (!isRedirect_(request.url)) return true;
  if (!finished_) {
    // Set before the callback runs, so a second redirect or a cancel during it reports nothing.
    // Later redirects are still refused below.
    finished_ = true;
    if (onRedirect) onRedirect(request.url);
  }
  return false;
}

void OAuth2SignInScreen::cancelSelected() {
  if (finished_) return;
  finished_ = true;
  if (onCancel) onCancel();
}

std::shared_ptr<NavigationController> OAuth2SignInScreen::presentOnRootScreen() {
  // shared_from_this needs the screen to be owned by a shared_ptr already.
  auto navigation =
      std::make_shared<NavigationController>(std::static_pointer_cast<ViewController>(shared_from_this()));
  navigation->navigationBar()->setBarStyle(BarStyle::Black);
  navigation->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  if (ViewController* root = rootScreen()) root->presentViewController(navigation, true);
  return navigation;
}

void OAuth2SignInScreen::dismissFromRootScreen() {
  if (ViewController* root = rootScreen(); root && root->presentedViewController()) root->dismissViewController(true);
}

}  // namespace platform
