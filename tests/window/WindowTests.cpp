// The program in a real window on a virtual display, driven the way a person drives it: the
// X server's own mouse and keyboard, and the window's pixels read back. Each test starts its own
// display, web site and program.
#include <csignal>
#include <functional>

#include "platform/foundation/UserDefaults.h"
#include "tests/window/WindowFixture.h"

namespace windowtests {
namespace {

TEST_F(WindowTest, TheHomePageShowsAndAClickOnALinkFollowsIt) {
  start();
  auto link = waitForColour(kLinkRed, kStartSeconds);
  ASSERT_TRUE(link) << output();
  EXPECT_TRUE(waitForColour(kHomeGreen));
  display.click(link->first, link->second);
  EXPECT_TRUE(eventually([&] { return requested("/two"); }, kStepSeconds)) << output();
  EXPECT_TRUE(waitForColour(kTwoBlue)) << output();
}

TEST_F(WindowTest, TextTypedIntoAPagesFieldIsSubmittedByReturn) {
  start();
  auto field = waitForColour(kFieldYellow, kStartSeconds);
  ASSERT_TRUE(field) << output();
  display.click(field->first, field->second);
  display.type("hello there");
  display.key("Return");
  EXPECT_TRUE(eventually([&] { return requested("/submit?q=hello+there"); }, kStepSeconds)) << output();
}

TEST_F(WindowTest, AnAddressTypedOverTheAddressFieldsTextLoads) {
  start();
  ASSERT_TRUE(waitForColour(kLinkRed, kStartSeconds)) << output();
  ASSERT_TRUE(typeOverTheAddress(site->url("/typed"))) << "no address shown";
  display.key("Return");
  EXPECT_TRUE(eventually([&] { return requested("/typed"); }, kStepSeconds)) << output();
  EXPECT_TRUE(waitForColour(kTypedPurple)) << output();
}

// Ctrl+A selects the page's text, Ctrl+C copies it and Ctrl+V pastes it into the page's field,
// which sends it.
TEST_F(WindowTest, PageTextIsCopiedAndPastedWithTheDesktopsKeys) {
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/home") {
      return colouredPage("#10c010",
                          "<p style='margin:0;height:200px;font-size:60px;background:#c01010'>copy me</p>"
                          "<form action='/submit'><input name=q style='margin-top:40px;width:500px;height:80px;"
                          "border:0;background:#f0f000'></form>");
    }
    return colouredPage("#1010c0");
  });
  start();
  auto text = waitForColour(kLinkRed, kStartSeconds);
  ASSERT_TRUE(text) << output();
  auto field = waitForColour(kFieldYellow);
  ASSERT_TRUE(field) << output();
  // The paragraph's red, less where the selection is drawn over it.
  auto red = [&] {
    WindowPicture picture = display.picture();
    long count = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        Pixel p = picture.at(x, y);
        count += std::abs(p.red - kLinkRed.red) <= 24 && p.green < 60 && p.blue < 60;
      }
    }
    return count;
  };
  long unselected = red();
  display.click(text->first, text->second);
  display.key("a", true);
  // Copied once the page shows its text selected.
  ASSERT_TRUE(eventually([&] { return red() < unselected - 500; }, kStepSeconds)) << "nothing selected";
  display.key("c", true);
  display.click(field->first, field->second);
  display.key("v", true);
  display.key("Return");
  EXPECT_TRUE(eventually([&] { return requested("/submit?q=copy+me"); }, kStepSeconds)) << output();
}

// The first start shows its reminder once: dismissed, the page is back undimmed (the window's
// first showing is not a return from the background).
TEST_F(WindowTest, TheFirstStartsReminderShowsOnceAndReturnDismissesIt) {
  remindOfTheBolt = true;
  start();
  ASSERT_TRUE(eventually([&] { return requested("/home"); }, kStartSeconds)) << output();
  // The reminder dims the page once (two would dim it twice over).
  const Pixel dimmedGreen{10, 115, 10};
  ASSERT_TRUE(waitForColour(dimmedGreen, kStartSeconds)) << "not one reminder over the page\n" << output();
  display.key("Return");
  EXPECT_TRUE(waitForColour(kHomeGreen)) << "a second reminder stayed over the page";
  auto link = waitForColour(kLinkRed);
  ASSERT_TRUE(link);
  display.click(link->first, link->second);
  EXPECT_TRUE(waitForColour(kTwoBlue)) << output();
}

// How the first run ends.
enum class Quit { TimeRunsOut, Sigterm, WindowClosed };

class QuitTest : public WindowTest, public testing::WithParamInterface<Quit> {};

TEST_P(QuitTest, TheTabIsRestoredAtTheNextStartWithoutTheCrashWarning) {
  // The page is handed over on the command line: it shows instead of the home page.
  if (GetParam() == Quit::TimeRunsOut) {
    // A machine so busy that the page showed only after the run time leaves nothing to judge:
    // the program runs again, for twice as long.
    bool shown = false;
    for (int seconds = 20 * testsupport::kSlowdown; !shown && seconds <= 4 * kStartSeconds; seconds *= 2) {
      if (runs > 0) waitForExit(seconds + kStepSeconds);
      launch({"--for", std::to_string(seconds), site->url("/two")});
      shown = display.waitForWindow("Tandor", seconds) && waitForColour(kTwoBlue, seconds) && program->running();
    }
    ASSERT_TRUE(shown) << "the page showed too late every time\n" << output();
  } else {
    start({site->url("/two")});
    ASSERT_TRUE(waitForColour(kTwoBlue, kStartSeconds)) << output();
  }
  EXPECT_FALSE(centreOf(display.picture(), kLinkRed));
  switch (GetParam()) {
    case Quit::TimeRunsOut: break;
    case Quit::Sigterm: program->signal(SIGTERM); break;
    case Quit::WindowClosed: display.closeWindow(); break;
  }
  EXPECT_EQ(waitForExit(4 * kStartSeconds + kStepSeconds), 0) << output();
  EXPECT_NE(output().find("stopped cleanly"), std::string::npos) << output();
  // The mark of a run under way, which a run that ends unexpectedly leaves for the next start's
  // warning; a clean stop takes it away.
  auto runMark = [&] {
    return platform::UserDefaults(home.path() / "app" / "Library" / "Preferences" / "defaults.plist")
        .objectForKey("QuilmCrash");
  };
  EXPECT_FALSE(runMark());

  std::size_t before = requestsFor("/two");
  start();
  EXPECT_TRUE(eventually([&] { return requestsFor("/two") > before; }, kStartSeconds)) << output();
  // The restored page, not the warning that the last run may have ended unexpectedly: the start
  // has passed the point of that warning once it has marked its own run.
  ASSERT_TRUE(waitForColour(kTwoBlue, kStepSeconds)) << output();
  ASSERT_TRUE(eventually([&] { return runMark().has_value(); }, kStepSeconds)) << output();
  WindowPicture picture = display.picture();
  EXPECT_TRUE(centreOf(picture, kTwoBlue));
  EXPECT_FALSE(centreOf(picture, kLinkRed));
}

INSTANTIATE_TEST_SUITE_P(EachCause, QuitTest, testing::Values(Quit::TimeRunsOut, Quit::Sigterm, Quit::WindowClosed),
                         [](const testing::TestParamInfo<Quit>& info) {
                           switch (info.param) {
                             case Quit::TimeRunsOut: return std::string("TimeRunsOut");
                             case Quit::Sigterm: return std::string("Sigterm");
                             case Quit::WindowClosed: return std::string("WindowClosed");
                           }
                           return std::string();
                         });

// The program's own last line in `output`: a sanitizer's leak check may print its report after it.
std::string lastOwnLine(const std::string& output) {
  const std::size_t lastOwn = output.rfind("\ntandor ");
  return output.substr(lastOwn + 1, output.find('\n', lastOwn + 1) - lastOwn);
}

// A quit while the window opens (its libraries loading, the window being made, its first picture
// drawn) ends the program with "stopped cleanly" as its last line, and its window goes with it.
// How soon it ends is measured in bench/QuitBench.cpp.
TEST_F(WindowTest, AQuitWhileTheWindowOpensEndsCleanlyAndTheWindowGoes) {
  struct Case {
    const char* name;
    std::function<bool()> moment;  // waited for before the signal
  };
  const Case cases[] = {
      {"once launched", [&] { return wholeOutput().find("address opened from outside: ") != std::string::npos; }},
      {"as the window shows", [&] { return display.waitForWindow("Tandor", 0.1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launch({site->url("/two")});
    ASSERT_TRUE(eventually(c.moment, kStartSeconds)) << output();
    program->signal(SIGTERM);
    EXPECT_EQ(waitForExit(kStartSeconds), 0) << output();
    EXPECT_EQ(lastOwnLine(wholeOutput()), "tandor info: stopped cleanly\n") << wholeOutput();
    EXPECT_TRUE(eventually([&] { return !display.waitForWindow("Tandor", 0.1); }, kStepSeconds));
  }
}

// A quit while the display server does not answer (a machine too busy to run it) ends the
// program with "stopped cleanly" all the same: the page keeps changing, so that the program has
// new pictures to hand to the stopped server when the signal comes.
TEST_F(WindowTest, AQuitWhileTheDisplayDoesNotAnswerEndsCleanly) {
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/changing") {
      return colouredPage("#1010c0",
                          "<div id=d style='height:200px'></div><script>let n = 0; setInterval(() => {"
                          "d.style.background = ++n % 2 ? '#c01010' : '#f0f000'; fetch('/tick?' + n); }, 50)"
                          "</script>");
    }
    return TestHttpResponse{200, {{"Content-Type", "text/plain"}}, "tick"};
  });
  auto ticks = [&] {
    std::size_t count = 0;
    for (const auto& request : site->requests()) count += request.target.starts_with("/tick");
    return count;
  };
  start({site->url("/changing")});
  ASSERT_TRUE(waitForColour(kTwoBlue, kStartSeconds)) << output();
  display.pause();
  const std::size_t before = ticks();
  EXPECT_TRUE(eventually([&] { return ticks() >= before + 3; }, kStepSeconds)) << output();
  program->signal(SIGTERM);
  EXPECT_EQ(waitForExit(kStartSeconds), 0) << output();
  display.resume();
  EXPECT_EQ(lastOwnLine(wholeOutput()), "tandor info: stopped cleanly\n") << wholeOutput();
}

}  // namespace
}  // namespace windowtests
