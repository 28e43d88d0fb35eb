#pragma once
// A web view delegate for tests: records every call in order ("start", "finish", "fail -999
// http://…", "should 0 http://…", "download http://… as NAME") with the requests asked about, and answers should-start
// from `decide` (YES when unset).
#include <functional>
#include <string>
#include <vector>

#include "platform/web/WebViewDelegate.h"

namespace testsupport {

class RecordingWebViewDelegate : public platform::WebViewDelegate {
 public:
  std::function<bool(const platform::URLRequest&, platform::NavigationType)> decide;
  std::vector<std::string> calls;
  std::vector<platform::URLRequest> asked;
  std::vector<platform::WebError> errors;
  // The downloads handed over, their held answers with them until forgotten.
  std::vector<platform::PageDownload> downloads;
  int starts = 0;
  int finishes = 0;
  int failures = 0;

  bool shouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                  platform::NavigationType type) override {
    asked.push_back(request);
    calls.push_back(std::string(request.opensNewWindow ? "window " : "should ") +
                    std::to_string(static_cast<int>(type)) + " " + request.url);
    return !decide || decide(request, type);
  }
  void webViewDidStartLoad(platform::WebView&) override {
    ++starts;
    calls.push_back("start");
  }
  void webViewDidFinishLoad(platform::WebView&) override {
    ++finishes;
    calls.push_back("finish");
  }
  void webViewDidFailLoadWithError(platform::WebView&, const platform::WebError& error) override {
    ++failures;
    errors.push_back(error);
    calls.push_back("fail " + std::to_string(error.code) + " " + error.failingURL);
  }
  void webViewDidReceiveDownload(platform::WebView&, const platform::PageDownload& download) override {
    calls.push_back("download " + download.url +
                    (download.suggestedName.empty() ? "" : " as " + download.suggestedName));
    downloads.push_back(download);
  }
  // Forgets every call recorded so far (the answer rule stays).
  void forget() {
    calls.clear();
    asked.clear();
    errors.clear();
    downloads.clear();
    starts = finishes = failures = 0;
  }
  // Loads that ended either way.
  int ends() const { return finishes + failures; }
};

}  // namespace testsupport
