#include "platform/ui/AlertView.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

class WebViewDialogTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    platform::AlertView::clearShownAlerts();
  }
  void TearDown() override {
    for (auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(-1, false);
    WebViewTest::TearDown();
  }
  // Starts `script` in the page of `on` without waiting for it: the page then opens its dialog.
  static void startInPage(platform::WebView& on, const std::string& script) {
    on.stringByEvaluatingJavaScriptFromString("setTimeout(() => { " + script + " }, 0); ''");
  }
  bool waitForAlert() {
    return runUntil([] { return !platform::AlertView::visibleAlerts().empty(); });
  }
};

// Each kind of dialog is the platform's alert with the page's text; the page gets the answer
// given by the alert's buttons (and its field), and runs on afterwards.
TEST_F(WebViewDialogTest, EachDialogIsAnAlertAndThePageGetsItsAnswer) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Asking")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  struct Case {
    const char* name;
    const char* script;  // sets the page's title to what the dialog answered
    const char* message;
    std::vector<std::string> buttons;
    bool ok;
    const char* typed;  // into the prompt's field, when not null
    const char* title;
  };
  const Case cases[] = {
      {"alert", "alert('Hello'); document.title = 'after';", "Hello", {"OK"}, true, nullptr, "after"},
      {"confirm, OK", "document.title = String(confirm('Sure?'));", "Sure?", {"Cancel", "OK"}, true, nullptr, "true"},
      {"confirm, Cancel", "document.title = String(confirm('Sure?'));", "Sure?", {"Cancel", "OK"}, false, nullptr,
       "false"},
      {"prompt, OK keeps the offered text", "document.title = String(prompt('Name?', 'Ann'));", "Name?",
       {"Cancel", "OK"}, true, nullptr, "Ann"},
      {"prompt, OK with typed text", "document.title = String(prompt('Name?', 'Ann'));", "Name?", {"Cancel", "OK"},
       true, "Bea", "Bea"},
      {"prompt, Cancel", "document.title = String(prompt('Name?', 'Ann'));", "Name?", {"Cancel", "OK"}, false, "Bea",
       "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startInPage(*view, c.script);
    ASSERT_TRUE(waitForAlert());
    auto alert = platform::AlertView::visibleAlerts().back();
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->title(), "127.0.0.1");
    ASSERT_EQ(alert->numberOfButtons(), static_cast<int>(c.buttons.size()));
    for (int i = 0; i < alert->numberOfButtons(); ++i) EXPECT_EQ(alert->buttonTitleAtIndex(i), c.buttons[i]);
    ASSERT_NE(view->pageDialog(), nullptr);
    if (std::string(c.name).starts_with("prompt")) {
      ASSERT_NE(alert->textFieldAtIndex(0), nullptr);
      EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "Ann");
      if (c.typed) alert->textFieldAtIndex(0)->setText(c.typed);
    }
    alert->answer(c.ok ? alert->firstOtherButtonIndex() : alert->cancelButtonIndex());
    EXPECT_FALSE(alert->isVisible());
    ASSERT_TRUE(runUntil([&] { return view->title() == c.title; }));
    EXPECT_EQ(view->pageDialog(), nullptr);
  }
  // The page loads again as usual.
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(view->title(), "Asking");
}

// A tab that is not shown keeps its dialog until it is shown; the page waits meanwhile.
TEST_F(WebViewDialogTest, AHiddenViewsDialogWaitsUntilTheViewIsShown) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Quiet")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  view->setHidden(true);
  startInPage(*view, "document.title = String(confirm('Later?'));");
  ASSERT_TRUE(runUntil([&] { return view->pageDialog() != nullptr; }));
  // A script now answers at once with nothing, rather than waiting behind the dialog.
  EXPECT_EQ(eval("'ran'"), "");
  EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());

  view->setHidden(false);
  ASSERT_TRUE(waitForAlert());
  auto alert = platform::AlertView::visibleAlerts().back();
  EXPECT_EQ(alert->message(), "Later?");
  alert->answer(alert->firstOtherButtonIndex());
  ASSERT_TRUE(runUntil([&] { return view->title() == "true"; }));
}

// Closing a tab answers its dialog with Cancel: its alert goes, and the engine goes on serving
// the other pages.
TEST_F(WebViewDialogTest, ClosingTheViewAnswersItsDialog) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Closing")}}));
  auto closing = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
  screenWindow().addSubview(closing);
  testsupport::RecordingWebViewDelegate recorder;
  closing->setDelegate(&recorder);
  closing->loadRequest(platform::URLRequest{server.url("/")});
  ASSERT_TRUE(runUntil([&] { return recorder.finishes == 1; }));
  startInPage(*closing, "alert('Bye')");
  ASSERT_TRUE(waitForAlert());
  auto alert = platform::AlertView::visibleAlerts().back();
  closing->removeFromSuperview();
  closing.reset();
  EXPECT_FALSE(alert->isVisible());
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(view->title(), "Closing");
}

}  // namespace
}  // namespace webtests
