#include <chrono>
#include <functional>
#include <thread>

#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

const char* kRedBlock =
    "<body style='margin:0;background:#fff'>"
    "<div style='position:absolute;left:50px;top:40px;width:100px;height:60px;background:#f00'></div></body>";

TEST_F(WebViewTest, TheSnapshotShowsThePageAtTheViewsSizeForEachScreenScale) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    platform::Screen::main().setScale(scale);
    auto scaled = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
    testsupport::RecordingWebViewDelegate recorder;
    scaled->setDelegate(&recorder);
    scaled->loadHTMLString(kRedBlock, "");
    ASSERT_TRUE(runUntil([&] { return recorder.finishes == 1; }));
    platform::RGBAImage pixels = scaled->snapshot();
    ASSERT_EQ(pixels.width, 400);
    ASSERT_EQ(pixels.height, 300);
    EXPECT_EQ(pixels.pixel(100, 70), kRed);
    EXPECT_EQ(pixels.pixel(50, 40), kRed);
    EXPECT_EQ(pixels.pixel(149, 99), kRed);
    EXPECT_EQ(pixels.pixel(49, 70), kWhite);
    EXPECT_EQ(pixels.pixel(150, 70), kWhite);
    EXPECT_EQ(pixels.pixel(100, 100), kWhite);
    EXPECT_EQ(pixels.pixel(10, 10), kWhite);
    EXPECT_EQ(scaled->stringByEvaluatingJavaScriptFromString("String(devicePixelRatio)"), scale == 1 ? "1" : "2");
  }
}

TEST_F(WebViewTest, ThePageIsLaidOutAtTheViewsSize) {
  view->loadHTMLString("<title>size</title>", "");
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(eval("innerWidth + 'x' + innerHeight"), "400x300");
  view->setFrame({0, 0, 320, 200});
  EXPECT_EQ(eval("innerWidth + 'x' + innerHeight"), "320x200");
  EXPECT_EQ(view->snapshot().width, 320);
}

// The view keeps the page's last picture as the page paints, with no call that waits for the
// engine, and the screen shows it where the view is.
TEST_F(WebViewTest, ThePagePictureFollowsThePageAndTheScreenShowsIt) {
  platform::Screen::main().setScale(2);
  auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 500, 400});
  auto shown = std::make_shared<platform::WebView>(platform::Rect{50, 60, 400, 300});
  window->addSubview(shown);
  window->makeKeyAndVisible();
  testsupport::RecordingWebViewDelegate recorder;
  shown->setDelegate(&recorder);
  shown->loadHTMLString(kRedBlock, "");
  auto pictureAt = [&](int x, int y) {
    const platform::RGBAImage& picture = shown->pagePicture();
    return picture.isEmpty() ? 0u : picture.pixel(x, y);
  };
  ASSERT_TRUE(runUntil([&] { return pictureAt(100, 70) == kRed; }));
  EXPECT_EQ(shown->pagePicture().width, 400);
  EXPECT_EQ(shown->pagePicture().height, 300);
  EXPECT_EQ(pictureAt(20, 20), kWhite);

  platform::ScreenRenderer renderer{platform::Size{500, 400}, 2};
  renderer.update(window.get());
  auto screenAt = [&](int x, int y) {
    auto p = renderer.pixelAt(x, y);
    return (std::uint32_t(p.red) << 24) | (std::uint32_t(p.green) << 16) | (std::uint32_t(p.blue) << 8) | 0xFF;
  };
  EXPECT_EQ(screenAt((50 + 100) * 2, (60 + 70) * 2), kRed);
  EXPECT_EQ(screenAt((50 + 10) * 2, (60 + 10) * 2), kWhite);

  // A change the page makes by itself (a timer, not a load) reaches the picture and the screen.
  shown->stringByEvaluatingJavaScriptFromString(
      "setTimeout(() => document.querySelector('div').style.background = '#00f', 50); ''");
  ASSERT_TRUE(runUntil([&] { return pictureAt(100, 70) == 0x0000FFFFu; }));
  EXPECT_TRUE(renderer.update(window.get()));
  EXPECT_EQ(screenAt((50 + 100) * 2, (60 + 70) * 2), 0x0000FFFFu);
  platform::Screen::main().setScale(1);
}

// Loads asked for one right after another, each as soon as the last has ended, leave the last
// page's picture on show, and the picture still follows that page's own changes afterwards.
TEST_F(WebViewTest, ThePictureFollowsLoadsAskedOneAfterAnother) {
  auto filled = [](const std::string& colour) {
    return html("<body style='margin:0;height:300px;background:" + colour + "'></body>");
  };
  testsupport::TestHttpServer server(sitePaths({{"/red", filled("#f00")},
                                                {"/green", filled("#0f0")},
                                                {"/blue", filled("#00f")},
                                                {"/archive.zip", {200, {{"Content-Type", "application/zip"}}, "PK"}}}));
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::uint32_t shown;  // the colour on show once the loads have ended
  };
  const Case cases[] = {
      {"three pages", {"/red", "/green", "/blue"}, 0x0000FFFFu},
      {"a page, then an answer that is no page", {"/red", "/archive.zip"}, kRed},
      {"a page, then a jump within it", {"/red", "/red#below"}, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
    testsupport::RecordingWebViewDelegate recorder;
    InKeyWindow inWindow(shown);
    shown->setDelegate(&recorder);
    for (const std::string& path : c.paths) {
      int ends = recorder.ends();
      platform::URLRequest request;
      request.url = server.url(path);
      shown->loadRequest(request);
      ASSERT_TRUE(runUntil([&] { return recorder.ends() > ends; }));
    }
    auto pictureAt = [&](int x, int y) {
      const platform::RGBAImage& picture = shown->pagePicture();
      return picture.isEmpty() ? 0u : picture.pixel(x, y);
    };
    ASSERT_TRUE(runUntil([&] { return pictureAt(200, 150) == c.shown; }));
    shown->stringByEvaluatingJavaScriptFromString("setTimeout(() => document.body.style.background = '#ff0', 50); ''");
    ASSERT_TRUE(runUntil([&] { return pictureAt(200, 150) == 0xFFFF00FFu; }));
  }
}

// A busy program reads the engine's news late: the next page has painted before the view takes
// up the picture stream again, or painted while the pictures it had were not yet acknowledged
// (the engine then drops the paint), and the page then paints no more. That page still reaches
// the view, whole and at the view's size, at each screen scale.
TEST_F(WebViewTest, APageThatStandsStillAfterALoadOnABusyProgramIsShown) {
  const std::string kBlueBlock =
      "<div style='position:absolute;left:50px;top:40px;width:100px;height:60px;background:#00f'></div>";
  const std::string kBody = "<body style='margin:0;background:#fff'>";
  testsupport::TestHttpServer server(sitePaths(
      {{"/red", html(kRedBlock)},
       {"/still", html(kBody + kBlueBlock + "</body>")},
       // Its block changes colour at every frame for a moment, then ends blue.
       {"/settling", html(kBody + kBlueBlock +
                          "<script>const block = document.querySelector('div'), end = performance.now() + 600;"
                          "(function paint(now) {"
                          "  block.style.background = now < end ? `rgb(${Math.floor(now) % 200}, 0, 0)` : '#00f';"
                          "  if (now < end) requestAnimationFrame(paint);"
                          "})(0);</script></body>")}}));
  constexpr std::uint32_t kBlue = 0x0000FFFFu;
  // Points of the view and what they show; a picture drawn zoomed (the page's top-left part
  // stretched over the view) shows white at the first and blue at the last.
  const std::pair<platform::Point, std::uint32_t> expected[] = {
      {{60, 50}, kBlue}, {{140, 90}, kBlue}, {{20, 20}, kWhite}, {{200, 150}, kWhite}, {{390, 290}, kWhite}};
  struct Case {
    const char* path;
    double scale;
  };
  for (const Case& c : {Case{"/still", 1}, Case{"/still", 2}, Case{"/settling", 1}, Case{"/settling", 2}}) {
    SCOPED_TRACE(std::string(c.path) + " at scale " + std::to_string(c.scale));
    platform::Screen::main().setScale(c.scale);
    auto shown = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
    testsupport::RecordingWebViewDelegate recorder;
    InKeyWindow inWindow(shown);
    shown->setDelegate(&recorder);
    auto pictureAt = [&](platform::Point p) {
      const platform::RGBAImage& picture = shown->pagePicture();
      if (picture.isEmpty()) return 0u;
      return picture.pixel(static_cast<int>(p.x * picture.width / 400), static_cast<int>(p.y * picture.height / 300));
    };
    auto showsBlueBlock = [&] {
      for (const auto& [point, colour] : expected) {
        if (pictureAt(point) != colour) return false;
      }
      return true;
    };
    platform::URLRequest request;
    request.url = server.url("/red");
    shown->loadRequest(request);
    // The red page can be on show before its load has ended: a load asked for then would end it
    // as cancelled.
    ASSERT_TRUE(runUntil([&] { return pictureAt({100, 70}) == kRed && recorder.finishes == 1; }));

    request.url = server.url(c.path);
    shown->loadRequest(request);
    // Each step of the run loop comes late, as on a machine whose cores are all taken.
    ASSERT_TRUE(runUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      return recorder.finishes == 2;
    }));
    EXPECT_TRUE(runUntil(showsBlueBlock)) << "shows " << std::hex << pictureAt({100, 70}) << " at the block";
    // The stream still follows the page's own changes afterwards.
    shown->stringByEvaluatingJavaScriptFromString(
        "setTimeout(() => document.querySelector('div').style.background = '#f00', 50); ''");
    EXPECT_TRUE(runUntil([&] { return pictureAt({100, 70}) == kRed && pictureAt({200, 150}) == kWhite; }));
  }
  platform::Screen::main().setScale(1);
}

// A page that paints at every frame keeps more than one picture on its way at a time; each one
// is acknowledged, so the stream never stops, and the page's last paint still reaches the view.
TEST_F(WebViewTest, ThePictureStillFollowsAfterAPagePaintedAtEveryFrame) {
  auto shown = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
  testsupport::RecordingWebViewDelegate recorder;
  InKeyWindow inWindow(shown);
  shown->setDelegate(&recorder);
  shown->loadHTMLString(
      "<body style='margin:0;height:300px;background:#f00'><script>"
      "let n = 0; const end = performance.now() + 3000;"
      "function paint(now) {"
      "  document.body.style.background = now < end ? `rgb(${n++ % 200}, 0, 0)` : '#00f';"
      "  if (now < end) requestAnimationFrame(paint);"
      "}"
      "requestAnimationFrame(paint);</script></body>",
      "");
  auto pictureAt = [&](int x, int y) {
    const platform::RGBAImage& picture = shown->pagePicture();
    return picture.isEmpty() ? 0u : picture.pixel(x, y);
  };
  EXPECT_TRUE(runUntil([&] { return pictureAt(200, 150) == 0x0000FFFFu; }));
}

// A page whose load goes on (a picture of it never comes) is seen as it builds up, before its
// load ends, and its picture follows what it paints meanwhile: a single change, and the last of
// many paints at every frame, after which the page stands still while it still loads.
TEST_F(WebViewTest, APageThatIsStillLoadingIsSeenAndFollowedAsItBuildsUp) {
  testsupport::TestHttpResponse never{200, {{"Content-Type", "image/png"}}, ""};
  never.withhold = true;
  testsupport::TestHttpServer server(
      sitePaths({{"/building", html("<body style='margin:0;height:300px;background:#f00'><img src='/never'></body>")},
                 {"/never", never}}));
  auto centre = [&] {
    const platform::RGBAImage& picture = view->pagePicture();
    return picture.isEmpty() ? 0u : picture.pixel(200, 150);
  };
  load(server.url("/building"));
  ASSERT_TRUE(runUntil([&] { return centre() == kRed; }));
  EXPECT_TRUE(view->isLoading());

  eval("setTimeout(() => document.body.style.background = '#0f0', 50); ''");
  EXPECT_TRUE(runUntil([&] { return centre() == 0x00FF00FFu; }));
  eval(
      "(() => { const end = performance.now() + 1500;"
      "  (function paint(now) {"
      "    document.body.style.background = now < end ? `rgb(${Math.floor(now) % 200}, 0, 0)` : '#00f';"
      "    if (now < end) requestAnimationFrame(paint);"
      "  })(0); })(); ''");
  EXPECT_TRUE(runUntil([&] { return centre() == 0x0000FFFFu; }));
  EXPECT_TRUE(view->isLoading());
  view->stopLoading();
}

// A view off screen has a hidden page, as a desktop's background tab: its animation frames stop
// (its timers still run, slowed down) and it sends no pictures. What the page paints as its view
// leaves the screen, before the engine hides it, is not shown either: the view keeps the page as
// it was last seen. Shown again, the page runs and its picture follows its changes at once.
TEST_F(WebViewTest, AViewOffScreenHasAHiddenPageThatRunsAgainWhenShown) {
  auto otherWindow = std::make_shared<platform::Window>(platform::Rect{0, 0, 400, 300});
  using Step = std::function<void(platform::View & web, const std::shared_ptr<platform::View>& tab)>;
  struct Case {
    const char* name;
    Step hide;
    Step show;
  };
  const Case cases[] = {
      {"the view hidden", [](auto& web, auto&) { web.setHidden(true); },
       [](auto& web, auto&) { web.setHidden(false); }},
      {"its tab hidden", [](auto&, auto& tab) { tab->setHidden(true); },
       [](auto&, auto& tab) { tab->setHidden(false); }},
      {"its tab moved to a window that is not shown", [&](auto&, auto& tab) { otherWindow->addSubview(tab); },
       [](auto&, auto& tab) { screenWindow().addSubview(tab); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tab = std::make_shared<platform::View>(platform::Rect{0, 0, 400, 300});
    screenWindow().addSubview(tab);
    auto shown = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
    tab->addSubview(shown);
    testsupport::RecordingWebViewDelegate recorder;
    shown->setDelegate(&recorder);
    // A script that outlasts the view's time-out on a busy machine would be stopped, and could
    // still run after the page was hidden, too late to see it hidden: each one is waited for.
    shown->setScriptTimeout(std::chrono::duration<double>(testsupport::kPatience).count());
    shown->loadHTMLString(
        "<body style='margin:0;height:300px;background:#f00'><script>"
        "var frames = 0, ticks = 0;"
        "(function frame() { frames++; requestAnimationFrame(frame); })();"
        "setInterval(() => ticks++, 50);</script></body>",
        "");
    auto pictureAt = [&](int x, int y) {
      const platform::RGBAImage& picture = shown->pagePicture();
      return picture.isEmpty() ? 0u : picture.pixel(x, y);
    };
    auto script = [&](const char* text) { return shown->stringByEvaluatingJavaScriptFromString(text); };
    ASSERT_TRUE(runUntil([&] { return pictureAt(200, 150) == kRed; }));

    c.hide(*shown, tab);
    // At once, the page paints green, and it has painted by the time two frames went by or it
    // was hidden: that paint, the engine's blank page as it hides it, and anything later leave
    // the view's picture red.
    script(
        "document.body.style.background = '#0f0'; var settled = false;"
        "requestAnimationFrame(() => requestAnimationFrame(() => settled = true));"
        "document.addEventListener('visibilitychange', () => settled = true); ''");
    ASSERT_TRUE(runUntil([&] { return script("String(window.settled || document.hidden)") == "true"; }));
    ASSERT_TRUE(runUntil([&] { return script("document.visibilityState") == "hidden"; }));
    script("ticks = 0; ''");
    ASSERT_TRUE(runUntil([&] { return script("String(ticks >= 1)") == "true"; }));
    std::string frames = script("String(frames)");
    script("ticks = 0; document.body.style.background = '#00f'; ''");
    ASSERT_TRUE(runUntil([&] { return script("String(ticks >= 2)") == "true"; }));
    EXPECT_EQ(script("String(frames)"), frames);
    EXPECT_EQ(pictureAt(200, 150), kRed) << "shows " << std::hex << pictureAt(200, 150);

    c.show(*shown, tab);
    EXPECT_TRUE(runUntil([&] { return pictureAt(200, 150) == 0x0000FFFFu; }));
    EXPECT_EQ(script("document.visibilityState"), "visible");
    EXPECT_TRUE(runUntil([&] { return script("String(frames)") != frames; }));
    tab->removeFromSuperview();
  }
}

// While the next page is still on its way, the page being left shows what input does to it.
TEST_F(WebViewTest, ThePictureOfThePageBeingLeftFollowsInputWhileTheNextLoads) {
  testsupport::TestHttpResponse never{200, {{"Content-Type", "text/html"}}, ""};
  never.withhold = true;
  testsupport::TestHttpServer server(
      sitePaths({{"/tall", html("<body style='margin:0'><div style='height:300px;background:#f00'></div>"
                                "<div style='height:3000px;background:#0f0'></div></body>")},
                 {"/never", never}}));
  ASSERT_TRUE(loadAndWait(server.url("/tall")));
  auto centre = [&] {
    const platform::RGBAImage& picture = view->pagePicture();
    return picture.isEmpty() ? 0u : picture.pixel(200, 150);
  };
  ASSERT_TRUE(runUntil([&] { return centre() == kRed; }));
  load(server.url("/never"));
  ASSERT_TRUE(runUntil([&] {
    for (const auto& r : server.requests()) {
      if (r.target == "/never") return true;
    }
    return false;
  }));
  view->wheel({200, 150}, 0, 600);
  EXPECT_TRUE(runUntil([&] { return centre() == 0x00FF00FFu; }));
  view->stopLoading();
}

class ScrollRecordingWebView : public platform::WebView {
 public:
  using WebView::WebView;
  int scrollEnds = 0;
  void scrollViewDidEndDecelerating(platform::ScrollView&) override { ++scrollEnds; }
};

TEST_F(WebViewTest, TheScrollViewFollowsThePageAndScrollsIt) {
  // On screen: a hidden page reports no scrolling until it is shown.
  auto scrolling = std::make_shared<ScrollRecordingWebView>(platform::Rect{0, 0, 400, 300});
  testsupport::RecordingWebViewDelegate recorder;
  InKeyWindow inWindow(scrolling);
  scrolling->setDelegate(&recorder);
  scrolling->loadHTMLString("<body style='margin:0'><div style='width:1000px;height:3000px'></div></body>", "");
  ASSERT_TRUE(runUntil([&] { return recorder.finishes == 1; }));
  platform::ScrollView& scroll = scrolling->scrollView();
  ASSERT_TRUE(runUntil([&] { return scroll.contentSize() == platform::Size{1000, 3000}; }));

  scrolling->stringByEvaluatingJavaScriptFromString("window.scrollTo(0, 500)");
  ASSERT_TRUE(runUntil([&] {
    return scroll.contentOffset() == platform::Point{0, 500} && scrolling->scrollEnds >= 1;
  }));

  scroll.setContentOffset({20, 1200});
  ASSERT_TRUE(runUntil(
      [&] { return scrolling->stringByEvaluatingJavaScriptFromString("scrollX + ',' + scrollY") == "20,1200"; }));
}

TEST_F(WebViewTest, InputReachesThePage) {
  view->loadHTMLString(
      "<body style='margin:0'><input id=f style='position:absolute;left:0;top:0;width:200px;height:30px'>"
      "<script>window.touches = 0; addEventListener('touchstart', () => window.touches++);</script></body>",
      "");
  ASSERT_TRUE(waitForEnds(1));
  view->dispatchMouse(platform::MouseAction::Pressed, {20, 15});
  view->dispatchMouse(platform::MouseAction::Released, {20, 15});
  EXPECT_EQ(eval("document.activeElement.id"), "f");
  view->insertText("h\xC3\xA9llo");
  view->dispatchKey(platform::KeyAction::Down, "!", "!");
  view->dispatchKey(platform::KeyAction::Up, "!");
  EXPECT_EQ(eval("document.getElementById('f').value"), "h\xC3\xA9llo!");
  view->dispatchTouch(platform::TouchAction::Began, {{100, 100}});
  view->dispatchTouch(platform::TouchAction::Ended, {});
  EXPECT_EQ(eval("String(window.touches)"), "1");
}

}  // namespace
}  // namespace webtests
