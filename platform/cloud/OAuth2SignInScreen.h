#pragma once
// The sign-in screen of a cloud service: a web view that shows the service's sign-in page and
// catches the navigation to the redirect address (which is never loaded), handing that address
// on. The page and the redirect come from an OAuth2 session, or are given as they are. It sits in a navigation
// controller with a Cancel button on the left; the root screen presents it as a form sheet.
#include <functional>
#include <memory>
#include <string>

#include "platform/cloud/OAuth2Session.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

namespace platform {

class OAuth2SignInScreen : public ViewController, public WebViewDelegate {
 public:
  // `initialHTML`: shown while the sign-in page loads; empty for none.
  OAuth2SignInScreen(const std::shared_ptr<OAuth2Session>& session, std::string initialHTML);
  // `isRedirect` tells which navigations end the sign-in.
  OAuth2SignInScreen(std::string pageURL, std::function<bool(const std::string&)> isRedirect, std::string initialHTML);
  ~OAuth2SignInScreen() override;

  std::function<void(const std::string& redirectURL)> onRedirect;
  std::function<void()> onCancel;

  // Wraps the screen in its navigation controller (black bar, no toolbar, form sheet) and has
  // the root screen present it, animated.
  std::shared_ptr<NavigationController> presentOnRootScreen();
  // The root screen dismisses what it presents, animated.
  static void dismissFromRootScreen();

  WebView* webView() const { return webView_.get(); }
  void cancelSelected();

  bool shouldStartLoadWithRequest(WebView& webView, const URLRequest& request, NavigationType type) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::string pageURL_;
  std::function<bool(const std::string&)> isRedirect_;
  std::string initialHTML_;
  std::shared_ptr<WebView> webView_;
  bool finished_ = false;
};

}  // namespace platform
