#pragma once
// The content view of a local tab: the platform's web view answering the browser's tab
// operations. When the user stops scrolling it tells whether the page rests at its top
// ("showIPhoneNavigationBar") or not ("hideIPhoneNavigationBar"), the web view as object.
#include <string>

#include "platform/web/WebView.h"
#include "session/BrowserProtocol.h"

namespace tandor {

inline constexpr const char* kShowIPhoneNavigationBarNotification = "showIPhoneNavigationBar";
inline constexpr const char* kHideIPhoneNavigationBarNotification = "hideIPhoneNavigationBar";
inline constexpr const char* kUserAgentDefaultsKey = "UserAgent";

class UIWebViewBrowser : public platform::WebView, public BrowserProtocol {
 public:
  // Presents the user agent registered under "UserAgent" in the user defaults, if any.
  explicit UIWebViewBrowser(platform::Rect frame = {});

  using WebView::loadRequest;
  void loadRequest(const std::string& url) override;
  void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) override {
    loadHTMLString(html, baseURL);
  }
  void reload() override { WebView::reload(); }
  void loadHistoryAddress(const std::string& url) override { WebView::loadHistoryAddress(url); }
  // The page shown, when it is the tab's address and the answer to a form, is reloaded (the
  // person is asked before the form is sent again); any other address is loaded.
  void reloadAddress(const std::string& url) override;
  void stopLoading() override { WebView::stopLoading(); }
  void goBack() override { WebView::goBack(); }
  void goForward() override { WebView::goForward(); }
  bool isLoading() const override { return WebView::isLoading(); }
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override {
    return WebView::stringByEvaluatingJavaScriptFromString(script);
  }
  bool showsLocalPage() const override { return true; }

  void scrollViewDidEndDraggingWillDecelerate(platform::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

 private:
  void postRestNotification(platform::ScrollView& scrollView);
};

}  // namespace tandor
