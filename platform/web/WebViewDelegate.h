#pragma once
// What a web view tells its delegate, always on the main thread.
#include "platform/net/URLRequest.h"
#include "platform/web/WebError.h"

namespace platform {

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every main-frame navigation (the web view's own loads included) and before
  // addresses the engine cannot load; NO leaves the page as it is. A request with
  // opensNewWindow is a page's pop-up: the answer is not used, no window is opened.
  virtual bool shouldStartLoadWithRequest(WebView&, const URLRequest&, NavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoadWithError(WebView&, const WebError&) {}
};

}  // namespace platform
