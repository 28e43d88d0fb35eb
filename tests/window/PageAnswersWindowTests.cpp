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

class PageAnswersTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
      if (request.target == "/home") return colouredPage("#10c010", kAskingBody);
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
  EXPECT_TRUE(eventually([&] { return (saved = documentsFile("report.bin")) && *saved == kFileBytes; },
                         kStepSeconds))
      << output();
}

}  // namespace
}  // namespace windowtests
