#pragma once
// A tab content view for the tab record's tests: it records what the tab asks of it.
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "session/BrowserProtocol.h"

namespace browsertests {

class RecordingContentView : public platform::View, public tandor::BrowserProtocol {
 public:
  std::vector<std::string> actions;

  void loadRequest(const std::string& url) override { actions.push_back("load " + url); }
  void loadHTMLStringBaseURL(const std::string&, const std::string& base) override {
    actions.push_back("html " + base);
  }
  void reload() override { actions.push_back("reload"); }
  void stopLoading() override { actions.push_back("stop"); }
  void goBack() override { actions.push_back("back"); }
  void goForward() override { actions.push_back("forward"); }
  bool isLoading() const override { return false; }
  std::string stringByEvaluatingJavaScriptFromString(const std::string&) override { return ""; }
};

}  // namespace browsertests
