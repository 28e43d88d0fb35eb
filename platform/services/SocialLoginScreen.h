#pragma once
// The social network's sign-in screen: the service's sign-in page in a web view, presented in a
// navigation controller over the key window's root screen. The page's redirect to the session's
// scheme carries the token; the screen hands it to the session and goes away. Its Cancel button
// ends the sign-in as failed, so a page that never loads cannot hold the screen.
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

namespace platform {

class SocialSession;

class SocialLoginScreen : public ViewController, public WebViewDelegate {
 public:
  SocialLoginScreen(std::weak_ptr<SocialSession> session, std::string signInURL);
  ~SocialLoginScreen() override;

  bool shouldStartLoadWithRequest(WebView& webView, const URLRequest& request, NavigationType type) override;
  WebView* webView() const { return webView_.get(); }
  bool signsIn(const SocialSession& session) const { return session_.lock().get() == &session; }
  void cancelSelected();

 protected:
  void loadView() override;

 private:
  std::weak_ptr<SocialSession> session_;
  std::string signInURL_;
  std::shared_ptr<WebView> webView_;
};

void presentSocialLoginScreen(SocialSession& session, const std::string& signInURL);
// Whether the key window shows the sign-in screen of `session` (over its root screen or over a
// screen presented there).
bool isSocialLoginScreenShown(const SocialSession& session);

}  // namespace platform
