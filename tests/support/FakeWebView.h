#pragma once
// A web view double for browser logic far from pages: scripts are answered from a table of
// rules, loads are recorded, and the test drives the delegate calls that a page would cause.
// No engine is started.
#include <string>
#include <vector>

#include "platform/web/WebView.h"

namespace testsupport {

class FakeWebView : public platform::WebView {
 public:
  explicit FakeWebView(platform::Rect frame = {}) : WebView(frame) {}

  // Scripts that contain `fragment` answer `answer`; the first rule added wins; others answer "".
  void answerScripts(std::string fragment, std::string answer);
  // Everything the view was asked to do, in order: "load URL", "html BASE", "reload", "stop",
  // "back", "forward", "agent UA".
  std::vector<std::string> actions;
  std::vector<std::string> scripts;
  bool canGoBackAnswer = false;
  bool canGoForwardAnswer = false;

  // A load as the page would report it: asks should-start (the answer ends it when NO), then
  // did-start; finishLoad / failLoad end the load that is in flight.
  bool beginLoad(const std::string& url, platform::NavigationType type = platform::NavigationType::Other);
  void finishLoad();
  void failLoad(int code);

  void loadRequest(const platform::URLRequest& request) override;
  void loadHTMLString(const std::string& html, const std::string& baseURL) override;
  void reload() override { actions.push_back("reload"); }
  void stopLoading() override;
  void goBack() override { actions.push_back("back"); }
  void goForward() override { actions.push_back("forward"); }
  bool canGoBack() const override { return canGoBackAnswer; }
  bool canGoForward() const override { return canGoForwardAnswer; }
  bool isLoading() const override { return loading_; }
  platform::URLRequest request() const override { return request_; }
  std::string title() override { return stringByEvaluatingJavaScriptFromString("document.title"); }
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override;
  void setUserAgent(const std::string& userAgent) override { actions.push_back("agent " + userAgent); }
  platform::RGBAImage snapshot() override { return {}; }

 private:
  std::vector<std::pair<std::string, std::string>> rules_;
  platform::URLRequest request_;
  bool loading_ = false;
};

}  // namespace testsupport
