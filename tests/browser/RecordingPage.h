#pragma once
// A tab's page (or session view) for tests that need no engine: it records the addresses it is
// asked to load and answers every script with nothing; a test's subclass answers the scripts it
// cares about.
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "session/BrowserProtocol.h"

namespace browsertests {

class RecordingPage : public platform::View, public tandor::BrowserProtocol {
 public:
  explicit RecordingPage(platform::Rect frame = {}) : View(frame) {}

  std::vector<std::string> loads;

  void loadRequest(const std::string& url) override { loads.push_back(url); }
  void loadHTMLStringBaseURL(const std::string&, const std::string&) override {}
  void reload() override {}
  void stopLoading() override {}
  void goBack() override {}
  void goForward() override {}
  bool isLoading() const override { return false; }
  std::string stringByEvaluatingJavaScriptFromString(const std::string&) override { return {}; }
};

}  // namespace browsertests
