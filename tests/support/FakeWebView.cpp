/*
 * Plays out a page load without an engine. loadRequest and loadHTMLString record the call and go
 * through beginLoad, which asks the delegate; the test then ends the load with finishLoad or
 * failLoad. loading_ guards the order: an end is reported only while a load is in flight, and
 * once.
 */
#include "tests/support/FakeWebView.h"

namespace testsupport {

void FakeWebView::answerScripts(std::string fragment, std::string answer) {
  rules_.emplace_back(std::move(fragment), std::move(answer));
}

std::string FakeWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  scripts.push_back(script);
  for (const auto& [fragment, answer] : rules_) {
    if (script.find(fragment) != std::string::npos) return answer;
  }
  return "";
}

bool FakeWebView::beginLoad(const std::string& url, platform::NavigationType type) {
  platform::URLRequest r;
  r.url = r.mainDocumentURL = url;
  // A refusal leaves request_ and loading_ as they were, so an earlier load stays in flight.
  if (delegate() && !delegate()->shouldStartLoadWithRequest(*this, r, type)) return false;
  request_ = r;
  loading_ = true;
  if (delegate()) delegate()->webViewDidStartLoad(*this);
  return true;
}

void FakeWebView::finishLoad() {
  if (!loading_) return;
  // Cleared before the callback, so the delegate sees isLoading() false and may begin another load
  // from inside it.
  loading_ = false;
  if (delegate()) delegate()->webViewDidFinishLoad(*this);
}

void FakeWebView::failLoad(int code) {
  if (!loading_) return;
  loading_ = false;
  if (delegate()) delegate()->webViewDidFailLoadWithError(*this, platform::webError(code, request_.url));
}

void FakeWebView::loadRequest(const platform::URLRequest& request) {
  actions.push_back("load " + request.url);
  beginLoad(request.url);
}

void FakeWebView::loadHTMLString(const std::string&, const std::string& baseURL) {
  actions.push_back("html " + baseURL);
  beginLoad(baseURL.empty() ? "about:blank" : baseURL);
}

void FakeWebView::stopLoading() {
  actions.push_back("stop");
  failLoad(platform::kWebErrorCancelled);
}

}  // namespace testsupport
