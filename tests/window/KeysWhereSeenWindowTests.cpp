// Keys go only where the person sees them, in the real window: with a page's field focused and
// another screen over the page, typing, Return and Escape reach no page (the page server counts
// what is submitted), Escape leaves a screen that has a way out; a page's dialog takes Return as soon as it shows,
// right after an address was typed; and a keyboard layout switched while the program runs types
// with its own keys; characters outside the keyboard map, typed as a tool types them on a busy
// machine, arrive whole.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/window/DocumentsWindowFixture.h"

namespace windowtests {
namespace {

// Where the tablet layout draws what these journeys click, in window pixels (scale 1).
constexpr int kTopBarY = 22;
constexpr int kSettingsX = 768 - 40 + 15;
constexpr int kBottomBarY = 1001;
constexpr int kTabListX = 54;

struct CoverCase {
  const char* name;
  int x, y;  // the control that opens the screen
  // A file of Documents that the screen shows, opened from its row of the file manager's list
  // after the control; none: the screen is what the control opens.
  const char* document = nullptr;
  // Where the screen's own way back to the browser is clicked, after an Escape (which leaves a
  // viewer to the list); Escape alone leaves a screen without one.
  std::optional<std::pair<int, int>> wayBack;
};

class CoveredPageTest : public DocumentsWindowTest, public testing::WithParamInterface<CoverCase> {};

TEST_P(CoveredPageTest, KeysTypedWhileAScreenCoversAFocusedFieldReachNoPage) {
  const CoverCase& cover = GetParam();
  if (cover.document) {
    std::filesystem::create_directories(documents());
    ASSERT_TRUE(encode(std::string(cover.document).ends_with(".png")
                           ? "-f lavfi -i color=c=0xF08020:s=320x240:d=0.1 -frames:v 1"
                           : "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=30 -c:a libmp3lame",
                       documents() / cover.document));
  }
  start();
  auto field = waitForColour(kFieldYellow);
  ASSERT_TRUE(field) << output();
  display.click(field->first, field->second);
  display.type("a");

  if (cover.document) {
    showDocumentsFrom(kFieldYellow);
    openRow(cover.document);
    // The list's white rows give way to the viewer or the player.
    ASSERT_TRUE(eventually(
        [&] {
          return !shows(display.picture(), Pixel{255, 255, 255}, 200000);
        },
        kStepSeconds))
        << "the document was not opened";
  } else {
    display.click(cover.x, cover.y);
    ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kFieldYellow); }, kStepSeconds))
        << "the screen did not cover the page";
  }
  display.type("x");
  display.key("Return");
  display.key("Escape");
  if (cover.document) {
    ASSERT_TRUE(waitForList()) << "Escape did not leave the document's screen";
  }
  if (cover.wayBack) display.click(cover.wayBack->first, cover.wayBack->second);
  ASSERT_TRUE(waitForColour(kFieldYellow)) << "the screen was not left";

  // The field still has the keys: what it then submits shows what reached it.
  display.type("b");
  display.key("Return");
  EXPECT_TRUE(eventually([&] { return requestsFor("/submit?q=ab") == 1; }, kStepSeconds)) << output();
  for (const auto& request : site->requests()) EXPECT_EQ(request.target.find('x'), std::string::npos) << request.target;
  EXPECT_EQ(requestsFor("/submit?q=a"), 0u);
}

const std::pair<int, int> kFileManagersBrowserTab{kBrowserTabX, kTabY};

INSTANTIATE_TEST_SUITE_P(
    EachScreen, CoveredPageTest,
    testing::Values(CoverCase{"Downloads", kDownloadButtonX, kDownloadButtonY, nullptr, kFileManagersBrowserTab},
                    CoverCase{"PictureViewer", kDownloadButtonX, kDownloadButtonY, "picture.png",
                              kFileManagersBrowserTab},
                    CoverCase{"Player", kDownloadButtonX, kDownloadButtonY, "song.mp3", kFileManagersBrowserTab},
                    CoverCase{"Settings", kSettingsX, kTopBarY}, CoverCase{"TabList", kTabListX, kBottomBarY}),
    [](const testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

// A page that greets with an alert; answering it takes the page on to the purple one.
TEST_F(WindowTest, APagesAlertIsAnsweredByReturnRightAfterAnAddressWasTyped) {
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/home") return colouredPage("#10c010", kHomeBody);
    if (request.target == "/greets")
      return colouredPage("#1010c0", "<script>alert('hello'); location = '/typed'</script>");
    if (request.target == "/typed") return colouredPage("#a020a0");
    return TestHttpResponse{404, {{"Content-Type", "text/plain"}}, "missing"};
  });
  start();
  ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  ASSERT_TRUE(typeOverTheAddress(site->url("/greets")));
  display.key("Return");
  ASSERT_TRUE(eventually([&] { return dialogBox(display.picture()).has_value(); }, kStepSeconds)) << output();
  display.key("Return");
  EXPECT_TRUE(waitForColour(kTypedPurple)) << "the alert was not answered by Return";
}

// The desktop's keyboard layout is switched while the program runs; a key that only the new
// layout has types its own letter into the address, which the page server then receives.
TEST_F(WindowTest, AKeyboardLayoutSwitchedWhileRunningTypesWithItsOwnKeys) {
  start();
  ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  ASSERT_TRUE(display.setKeyboardLayout("de"));
  ASSERT_TRUE(typeOverTheAddress(site->url("/")));
  display.key("udiaeresis");
  display.key("adiaeresis");
  display.key("Return");
  EXPECT_TRUE(eventually([&] { return requested("/%C3%BC%C3%A4"); }, kStepSeconds)) << output();
}

// Keeps two cores' worth of the machine busy while it lives, as other programs would: the
// program's main thread comes to its events late.
class BusyMachine {
 public:
  BusyMachine() {
    for (int i = 0; i < 2; ++i) {
      spinners_.emplace_back([this] {
        while (!done_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyMachine() {
    done_ = true;
    for (std::thread& spinner : spinners_) spinner.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> spinners_;
};

// `text` as an address's path carries it: bytes beyond ASCII, and spaces, as %XX.
std::string percentEncoded(const std::string& text) {
  std::string encoded;
  for (unsigned char c : text) {
    if (c < 0x80 && c != ' ') {
      encoded += static_cast<char>(c);
      continue;
    }
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", c);
    encoded += escape;
  }
  return encoded;
}

// A tool types characters outside the keyboard map by binding each to a spare key for a moment,
// pressing it and unbinding it at once; with every core busy the program reads each press after
// the key was bound anew, yet each character arrives, in its place, in the address.
// The tool keeps a binding for some 6 ms only: a reader of the display (any X client) that is not
// scheduled within them sees the key unbound, a limit of the tool on a busy machine. A program
// that reads the keys wrongly loses characters on every try, so each try types the whole address
// again and one of them must arrive whole.
TEST_F(WindowTest, CharactersOutsideTheKeyboardMapArriveWholeOnABusyMachine) {
  const std::string typed = "café 日本語 ü€";
  const std::string target = "/" + percentEncoded(typed);
  constexpr int kTries = 3;
  start();
  ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  auto typedAddresses = [&] {
    std::vector<std::string> seen;
    for (const auto& request : site->requests()) {
      if (request.target.rfind("/caf", 0) == 0) seen.push_back(request.target);
    }
    return seen;
  };
  for (int tried = 0; tried < kTries && !requested(target); ++tried) {
    ASSERT_TRUE(typeOverTheAddress(site->url("/")));
    BusyMachine busy;
    ASSERT_TRUE(display.typeOutsideTheMap(typed));
    display.key("Return");
    ASSERT_TRUE(eventually([&] { return typedAddresses().size() > static_cast<std::size_t>(tried); }, kStepSeconds))
        << output();
  }
  EXPECT_TRUE(requested(target)) << [&] {
    std::string seen = "expected " + target + "; requested:";
    for (const auto& address : typedAddresses()) seen += " " + address;
    return seen;
  }();
}

}  // namespace
}  // namespace windowtests
