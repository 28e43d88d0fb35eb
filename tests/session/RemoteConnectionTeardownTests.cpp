// How a session view goes: released by its owner while its decoder thread waits for video and
// its sound plays, it is destroyed there and then, on the main thread, and leaves no thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/FinishingDecoders.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

namespace {

std::string threadNames() {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += name + " ";
  }
  return names;
}

long processThreads() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

std::string concatenated(const std::vector<audiotest::Bytes>& packets) {
  std::string bytes;
  for (const auto& packet : packets) bytes.append(packet.begin(), packet.end());
  return bytes;
}

}  // namespace

TEST_F(SessionViewTest, AReleasedViewEndsOnTheMainThreadAndLeavesNoThread) {
  peers::RenderingServer server("127.0.10.1", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  // The program-wide thread that finishes decoders off the main thread lives on from its first
  // use, like the run loop's own threads (the name resolver's), which exist by now; the session's
  // come next.
  platform::FinishingDecoders::finish(nullptr, [] {});
  platform::FinishingDecoders::waitForAll();
  const long threadsBefore = processThreads();

  // The start of a stream: the decoder thread reads it and waits in its read for the rest.
  auto video = videofixture::encodeSolidColours(videofixture::kDistinctColours, 64, 48, 25);
  const std::string start(video.begin(), video.begin() + static_cast<long>(video.size() / 3));
  server.play(peers::ServerScript().packet(4, start).packet(2, concatenated(audiotest::encodeToneMp3(0.5, 440.0))));
  ASSERT_TRUE(runUntil([&] {
    return view->movieDecoder() && view->movieDecoder()->isDecoding() && view->movieDecoder()->queuedPieces() == 0 &&
           view->soundPlayer() && view->soundPlayer()->audioQueue();
  }));
  EXPECT_GT(processThreads(), threadsBefore);

  std::weak_ptr<UIRemoteViewBrowser> released = view;
  view.reset();
  EXPECT_TRUE(released.expired()) << "the view must end here, not on the decoder thread";
  EXPECT_TRUE(runUntil([&] { return processThreads() <= threadsBefore; }))
      << threadNames() << "; " << threadsBefore << " threads before the decoder and the sound";
}
