#pragma once
// What a web view tells its delegate, always on the main thread.
#include <memory>
#include <string>

#include "platform/net/HeldAnswer.h"
#include "platform/net/URLRequest.h"
#include "platform/web/WebError.h"

namespace platform {

class WebView;

// A page's download: its address, the name the page or the server gave the file ("" when none),
// and the answer the engine already holds for it (nullptr for a link the engine did not fetch),
// which a download takes over instead of asking the server again.
struct PageDownload {
  std::string url;
  std::string suggestedName;
  std::shared_ptr<HeldAnswer> answer;
};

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
  // A main-frame answer that is not a page (an attachment, a type the engine does not show), or
  // a link the page marked as a download: the load fails with kWebErrorFrameLoadInterrupted and
  // the download is handed here. An answer nobody takes over is given up.
  virtual void webViewDidReceiveDownload(WebView&, const PageDownload&) {}
};

}  // namespace platform
