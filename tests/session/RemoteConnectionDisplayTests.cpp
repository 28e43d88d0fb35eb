// The session view's size as the server renders it, the scroll limits, and the document upload
// that the server's "fn" asks for.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/AppFolders.h"
#include "platform/ui/Screen.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

// The table's numbers fit one rule: take the server's pixels and add their remainder by four. At
// scale 2, 1023 points are 2046 pixels, remainder 2, so 2048 is sent, while 1024 points give 2048
// with nothing to add. At scale 3 the view is sent at half its pixels: 414 points are 1242, halved
// 621, remainder 1, so 622, and 736 points give 1104 unchanged.
TEST_F(SessionViewTest, ResizeSendsTheViewInServerPixelsRoundedUpByTheirRemainder) {
  struct Case {
    double screenScale;
    double width, height;
    std::uint32_t sentWidth, sentHeight;
  };
  const Case cases[] = {
      {2.0, 1024, 768, 2048, 1536},
      {2.0, 1023, 768, 2048, 1536},
      {3.0, 414, 736, 622, 1104},
  };
  std::vector<peers::ReceivedMessage> expected;
  int address = 65;
  for (const auto& c : cases) {
    peers::RenderingServer server("127.0.8." + std::to_string(address++), 0);
    testsupport::useSessionPort(server.port());
    // The scale is set before the view is made and sized, so that both steps work with the case's
    // scale.
    platform::Screen::main().setScale(c.screenScale);
    makeView({0, 0, c.width, c.height});
    view->resizeFrame({0, 0, c.width, c.height});
    expected = {{12, {7, 10, c.sentWidth, c.sentHeight}, ""}};
    startAgainst(server);
    ASSERT_TRUE(runUntil([&] { return messagesWithoutPings(server).size() == 1; }));
    EXPECT_EQ(messagesWithoutPings(server), expected) << c.width << " points at scale " << c.screenScale;
    view->disconnect();
  }
  // The main screen outlasts this test, so the cases' last scale of 3 must not stay behind.
  platform::Screen::main().setScale(2.0);
}

// Both joysticks have their top edge 450 points above the view's bottom, here at 318, and stay 40
// points clear of their side. The right one is placed by its own width, so the test reads that
// width instead of fixing a number.
TEST_F(SessionViewTest, ResizePlacesTheJoysticksNearTheLowerCorners) {
  makeView({0, 0, 1024, 768});
  view->videoActive();
  view->resize();
  const auto* left = view->gameControls().leftJoyStick();
  const auto* right = view->gameControls().rightJoyStick();
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->frame().origin.x, 40);
  EXPECT_EQ(left->frame().origin.y, 768 - 450);
  EXPECT_EQ(right->frame().origin.x, 1024 - 40 - right->frame().size.width);
  EXPECT_EQ(right->frame().origin.y, 768 - 450);
  view->disconnect();
}

// The limit on each axis is size * (zoom - 1) / 2, in both directions: at zoom 2 a view of 400 x
// 300 may scroll by 200 and 150, at zoom 1 by nothing.
TEST_F(SessionViewTest, ScrollStaysInsideTheZoomedPicture) {
  makeView({0, 0, 400, 300});
  struct Case {
    double zoom, x, y, expectedX, expectedY;
  };
  const Case cases[] = {
      {1.0, 30, -20, 0, 0},       // at zoom 1 nothing moves
      {2.0, 500, 500, 200, 150},  // clamped to half the extra size
      {2.0, -500, -500, -200, -150},
      {2.0, 50, -40, 50, -40},
  };
  for (const auto& c : cases) {
    view->setNativeZoom(c.zoom);
    view->setNativeScroll(c.x, c.y);
    view->fixScrollIfNeeded();
    EXPECT_DOUBLE_EQ(view->nativeScrollX(), c.expectedX);
    EXPECT_DOUBLE_EQ(view->nativeScrollY(), c.expectedY);
  }
}

TEST_F(SessionViewTest, TheDocumentUploadSendsStartChunksAndEnd) {
  struct Case {
    std::optional<std::size_t> fileSize;  // none: no document set
    std::vector<std::uint32_t> chunks;
  };
  // The sizes lie on both sides of the largest chunk, 65536 bytes: a file of exactly that size
  // goes as one chunk with no empty one after it, and one more byte makes a second chunk of 1.
  const Case cases[] = {
      {std::nullopt, {}},
      {65535, {65535}},
      {65536, {65536}},
      {65537, {65536, 1}},
  };
  int address = 71;
  for (const auto& c : cases) {
    peers::RenderingServer server("127.0.8." + std::to_string(address++), 0);
    testsupport::useSessionPort(server.port());
    makeView();
    if (c.fileSize) {
      std::filesystem::create_directories(platform::AppFolders::documents());
      // The stream is a temporary, closed at the end of this statement, so the whole file is on
      // disk before the server asks for it.
      std::ofstream(platform::AppFolders::documents() / "doc.bin", std::ios::binary) << std::string(*c.fileSize, 'd');
      view->setFileToEdit("doc.bin");
    }
    server.play(peers::ServerScript().command("fn"));
    startAgainst(server);
    // Type 15 ends an upload, also where no document is set: then the start, type 13, and the end
    // come with no chunk between them.
    ASSERT_TRUE(runUntil([&] {
      auto m = messagesWithoutPings(server);
      return !m.empty() && m.back().type == 15;
    })) << (c.fileSize ? *c.fileSize : 0);
    std::vector<std::uint32_t> chunks;
    auto messages = messagesWithoutPings(server);
    EXPECT_EQ(messages.front().type, 13);
    for (const auto& m : messages) {
      if (m.type == 14) {
        chunks.push_back(m.fields.at(0));
        // A chunk's first field has to agree with the bytes that really follow it.
        EXPECT_EQ(m.data, std::string(m.fields.at(0), 'd'));
      }
    }
    EXPECT_EQ(chunks, c.chunks);
    view->disconnect();
  }
}

TEST_F(SessionViewTest, TheImageUploadEndsByTypingPasteForTheServer) {
  peers::RenderingServer server("127.0.8.79", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  std::ofstream(platform::AppFolders::temporary() / "upload_image.jpg", std::ios::binary) << std::string(10, 'i');
  startAgainst(server);
  view->imageUploadStart();
  ASSERT_TRUE(runUntil([&] { return messagesWithoutPings(server).size() >= 5; }));
  std::vector<std::pair<int, std::vector<std::uint32_t>>> seen;
  for (const auto& m : messagesWithoutPings(server)) {
    if (m.type == 22 || m.type == 23 || m.type == 24 || m.type == 4) seen.emplace_back(m.type, m.fields);
  }
  // The browser face sends no modifier changes: the letter follows the end of the upload.
  const std::vector<std::pair<int, std::vector<std::uint32_t>>> expected{
      {22, {}}, {23, {10}}, {24, {}}, {4, {1, 'v'}}, {4, {0, 'v'}}};
  EXPECT_EQ(seen, expected);
  view->disconnect();
}
