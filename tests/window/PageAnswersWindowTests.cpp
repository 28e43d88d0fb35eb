// What a page raises beyond a page, in the real window: its dialogs, answered with the mouse and
// the keys, and a file it hands out, which lands under Documents.
#include "tests/window/WindowFixture.h"

namespace windowtests {
namespace {

const std::string kFileBytes = std::string("report\0\x01\x02\xff bytes of the server", 30);

// The home page: a red block that asks the page's question when clicked (blue for OK, purple
// for Cancel), and below it a yellow link to a file the server hands out as an attachment.
const std::string kAskingBody =
    "<div onclick=\"document.body.style.background = confirm('Go on?') ? '#1010c0' : '#a020a0'\" "
    "style='height:200px;background:#c01010'></div>"
    "<a href='/get?id=7' style='display:block;margin-top:40px;height:150px;background:#f0f000'>&nbsp;</a>";

// A page that asks without end: a red block whose click raises a hundred alerts, after which
// the page turns blue.
const std::string kLoopingBody =
    "<div onclick=\"for (let i = 0; i < 100; i++) alert('again ' + i); document.body.style.background = '#1010c0'\" "
    "style='height:200px;background:#c01010'></div>";

class PageAnswersTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
      if (request.target == "/home") return colouredPage("#10c010", kAskingBody);
      if (request.target == "/two") return colouredPage("#1010c0");
      if (request.target == "/loop") return colouredPage("#a020a0", kLoopingBody);
      if (request.target == "/get?id=7") {
        return TestHttpResponse{200,
                                {{"Content-Type", "application/octet-stream"},
                                 {"Content-Disposition", "attachment; filename=\"report.bin\""}},
                                kFileBytes};
      }
      return TestHttpResponse{404, {{"Content-Type", "text/plain"}}, "missing"};
    });
  }

  long whitePixels() {
    WindowPicture picture = display.picture();
    long count = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        Pixel p = picture.at(x, y);
        count += p.red > 240 && p.green > 240 && p.blue > 240;
      }
    }
    return count;
  }

  // The file of that name anywhere under the program's Documents, when there is one.
  std::optional<std::string> documentsFile(const std::string& name) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home.path() / "app" / "Documents", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() != name) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      return bytes.str();
    }
    return std::nullopt;
  }
};

TEST_F(PageAnswersTest, APagesQuestionIsAnsweredByEscapeAndByReturn) {
  start();
  auto asking = waitForColour(kLinkRed, kStartSeconds);
  ASSERT_TRUE(asking) << output();
  ASSERT_TRUE(waitForColour(kHomeGreen));
  struct Answer {
    const char* key;
    Pixel before, shows;
  };
  for (const Answer& answer : {Answer{"Escape", kHomeGreen, kTypedPurple}, Answer{"Return", kTypedPurple, kTwoBlue}}) {
    SCOPED_TRACE(answer.key);
    display.click(asking->first, asking->second);
    // The alert dims the screen under it: the page's colour is gone.
    ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), answer.before); }, kStepSeconds)) << output();
    display.key(answer.key);
    EXPECT_TRUE(waitForColour(answer.shows)) << output();
  }
}

// The dialog holds its page alone: the address field takes a new address meanwhile, and the
// page leaves its question for the new address.
TEST_F(PageAnswersTest, WhileAPagesQuestionWaitsAnAddressTypedLoads) {
  start();
  auto asking = waitForColour(kLinkRed, kStartSeconds);
  ASSERT_TRUE(asking) << output();
  display.click(asking->first, asking->second);
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kLinkRed); }, kStepSeconds)) << output();
  ASSERT_TRUE(typeOverTheAddress(site->url("/two")));
  display.key("Return");
  EXPECT_TRUE(waitForColour(kTwoBlue)) << output();
  EXPECT_TRUE(requested("/two"));
}

// From the second dialog on, the dialog offers to stop the page's dialogs: ticked, the rest of
// the hundred alerts are answered at once and the page goes on.
TEST_F(PageAnswersTest, APageThatAsksWithoutEndIsStoppedFromItsDialog) {
  start();
  ASSERT_TRUE(waitForColour(kHomeGreen, kStartSeconds)) << output();
  ASSERT_TRUE(typeOverTheAddress(site->url("/loop")));
  display.key("Return");
  ASSERT_TRUE(waitForColour(kTypedPurple)) << output();
  auto looping = waitForColour(kLinkRed);
  ASSERT_TRUE(looping) << output();
  display.click(looping->first, looping->second);
  std::optional<DialogBox> first;
  ASSERT_TRUE(eventually([&] { return (first = dialogBox(display.picture())).has_value(); }, kStepSeconds)) << output();
  display.key("Return");
  // The second dialog is taller by the check box above its OK button.
  constexpr int kOKHeight = 44, kCheckBoxAboveBottom = 76;
  std::optional<DialogBox> second;
  ASSERT_TRUE(eventually(
      [&] {
        second = dialogBox(display.picture());
        return second && second->bottom - second->top > first->bottom - first->top + 20;
      },
      kStepSeconds))
      << output();
  display.click(second->centreX, second->bottom - kCheckBoxAboveBottom);
  display.click(second->centreX, second->bottom - kOKHeight / 2);
  EXPECT_TRUE(waitForColour(kTwoBlue)) << output();
}

// A tab is closed while its page's question is up: the tab goes with its question, and the tab
// left shows its own page, undimmed, and takes a new address.
TEST_F(PageAnswersTest, ClosingATabWhileItsPagesQuestionIsUpLeavesTheRestOfTheWindowWorking) {
  // The tab strip's new-tab button, and the close box of the tab that is shown (the second of
  // two), in window pixels.
  constexpr int kTabStripY = 55, kNewTabX = 747, kCloseSecondTabX = 705;
  start();
  auto asking = waitForColour(kLinkRed, kStartSeconds);
  ASSERT_TRUE(asking) << output();
  display.click(kNewTabX, kTabStripY);
  ASSERT_TRUE(eventually([&] { return requestsFor("/home") >= 2; }, kStepSeconds)) << output();
  // The new tab asks once its page is there.
  auto questionUp = [&] { return dialogBox(display.picture()).has_value(); };
  ASSERT_TRUE(eventually(
      [&] {
        if (questionUp()) return true;
        display.click(asking->first, asking->second);
        return eventually(questionUp, 3);
      },
      kStepSeconds))
      << output();

  display.click(kCloseSecondTabX, kTabStripY);
  EXPECT_TRUE(eventually(
      [&] {
        WindowPicture picture = display.picture();
        return !dialogBox(picture) && centreOf(picture, kLinkRed) && centreOf(picture, kHomeGreen);
      },
      kStepSeconds))
      << output();
  ASSERT_TRUE(typeOverTheAddress(site->url("/two")));
  display.key("Return");
  EXPECT_TRUE(waitForColour(kTwoBlue)) << output();
}

TEST_F(PageAnswersTest, AClickOnAnAttachmentSavesTheServersFileUnderDocuments) {
  start();
  auto link = waitForColour(kFieldYellow, kStartSeconds);
  ASSERT_TRUE(link) << output();
  long before = whitePixels();
  display.click(link->first, link->second);
  // The name prompt, on the screen that is shown, offers the server's name; Return takes it.
  ASSERT_TRUE(eventually([&] { return whitePixels() > before + 40000; }, kStepSeconds)) << output();
  display.key("Return");
  std::optional<std::string> saved;
  EXPECT_TRUE(eventually([&] { return (saved = documentsFile("report.bin")) && *saved == kFileBytes; }, kStepSeconds))
      << output();
  // The file is the page's own answer: the server was asked once.
  EXPECT_EQ(requestsFor("/get?id=7"), 1u);
}

}  // namespace
}  // namespace windowtests
