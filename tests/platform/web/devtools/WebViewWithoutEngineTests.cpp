// A web view whose engine cannot start at all: each start fails, the engine is tried a few times
// with growing pauses and then no more. Every load ends where its delegate hears it: a request
// waits through the pauses and fails once the engine starts no more, and a page of its own then
// ends at once, its failure drawn by the view. (This program's engine stays down afterwards; no
// other test here uses it.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/web/WebView.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingWebViewDelegate.h"
#include "tests/support/TempHome.h"

namespace platform {
namespace {

// Points the engine's executable at a file that is not there, for as long as it lives.
class MissingEngine {
 public:
  explicit MissingEngine(const std::filesystem::path& home) {
    if (const char* earlier = getenv(kVariable)) earlier_ = earlier;
    setenv(kVariable, (home / "no-such-engine").c_str(), 1);
  }
  ~MissingEngine() {
    if (earlier_) {
      setenv(kVariable, earlier_->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
  }

 private:
  static constexpr const char* kVariable = "TANDOR_WEB_ENGINE";
  std::optional<std::string> earlier_;
};

TEST(WebViewWithoutEngine, ARequestFailsOnceTheEngineStartsNoMoreAndAPageOfItsOwnEndsAtOnce) {
  testsupport::TempHome home;
  MissingEngine missing(home.path());
  RunLoop::main();
  testsupport::RecordingWebViewDelegate recorder;
  WebView view(Rect{0, 0, 200, 100});
  view.setDelegate(&recorder);

  view.loadRequest(URLRequest{"http://127.0.0.1:9/"});
  ASSERT_TRUE(runUntil([&] { return recorder.ends() > 0; }));
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"should 5 http://127.0.0.1:9/", "start", "fail -1005 http://127.0.0.1:9/"}));

  recorder.forget();
  view.loadHTMLString("<p>The page could not be shown.</p>", "");
  ASSERT_TRUE(runUntil([&] { return recorder.ends() > 0; }));
  // Ended as a load that shows no page, so that the delegate does not answer with another page.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"should 5 about:blank", "start", "fail 102 about:blank"}));
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0].description, "The web engine stopped unexpectedly.");
  EXPECT_FALSE(view.isLoading());
}

}  // namespace
}  // namespace platform
