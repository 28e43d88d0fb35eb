#pragma once
// What a web view tells its delegate, always on the main thread.
#include <string>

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
  // A main-frame answer that is not a page (an attachment, a type the engine does not show):
  // the load fails with kWebErrorFrameLoadInterrupted and the address is handed here to be
  // downloaded, with the name the server gave it ("" when it gave none).
  virtual void webViewDidReceiveDownload(WebView&, const std::string& /*url*/, const std::string& /*suggestedName*/) {}
};

}  // namespace platform
