#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/web/devtools/PipeTransport.h"
#include "tests/platform/web/devtools/FakeEngine.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform::devtools {
namespace {

using testsupport::kPatience;
using testsupport::waitUntil;

// What a transport hands over, kept for the test's thread.
struct Received {
  std::mutex mutex;
  std::vector<std::string> messages;
  std::atomic<bool> closed{false};

  DevToolsTransport::Handlers handlers() {
    DevToolsTransport::Handlers h;
    h.onMessage = [this](std::string m) {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(m));
    };
    h.onClosed = [this] { closed = true; };
    return h;
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return messages.size();
  }
};

// Runs `call` on a thread of its own: the future is ready once it has returned.
std::future<void> onAnotherThread(std::function<void()> call) {
  return std::async(std::launch::async, std::move(call));
}

bool returned(const std::future<void>& call) { return call.wait_for(kPatience) == std::future_status::ready; }

// An engine that answers with one message it never ends: the program must not keep all of it.
// The bound is small here, so that the engine's writing before the end does not grow with the
// machine's load.
TEST(PipeTransport, AnEngineThatNeverEndsItsMessageIsTreatedAsGone) {
  testsupport::TempHome home;
  Received received;
  PipeTransportBounds bounds;
  bounds.maxMessageBytes = std::size_t{1} << 20;
  auto transport =
      std::make_unique<PipeTransport>(fakes::startEngine(home, "exec yes >&4"), received.handlers(), bounds);

  EXPECT_TRUE(RunLoop::main().runUntil([&] { return received.closed.load(); }, kPatience));
  EXPECT_EQ(received.count(), 0u);
  transport.reset();  // ends the engine, which would write on for ever
}

// An engine that reads nothing: sending never waits for it, and once more than the bound waits
// unread, the engine is taken for gone the way a dead one is; its end then leaves no zombie.
TEST(PipeTransport, AnEngineThatLeavesTooMuchUnreadIsTreatedAsGone) {
  testsupport::TempHome home;
  Received received;
  const std::string threeMegabytes(std::size_t{3} << 20, 'x');
  std::future<void> belowTheBound, pastTheBound;  // outlive the transport, whose end unblocks them
  PipeTransportBounds bounds;
  bounds.maxQueuedBytes = std::size_t{8} << 20;
  auto transport =
      std::make_unique<PipeTransport>(fakes::startEngine(home, "exec sleep 100000"), received.handlers(), bounds);
  const pid_t engine = transport->processId();

  belowTheBound = onAnotherThread([&] {
    transport->send(threeMegabytes);
    transport->send(threeMegabytes);
  });
  ASSERT_TRUE(returned(belowTheBound));
  EXPECT_FALSE(received.closed);
  EXPECT_FALSE(fakes::hasEnded(engine));

  pastTheBound = onAnotherThread([&] { transport->send(threeMegabytes); });
  ASSERT_TRUE(returned(pastTheBound));
  EXPECT_TRUE(waitUntil([&] { return received.closed.load(); }));
  transport->send("{}");  // dropped: the connection is over

  transport.reset();
  EXPECT_TRUE(waitUntil([&] { return fakes::isReaped(engine); }));
}

// An engine that starts reading late, then reads in small pieces: messages of every size, sent
// before and while it reads, come back from it (it echoes) whole and in the order sent.
TEST(PipeTransport, MessagesReachASlowReaderWholeAndInOrder) {
  testsupport::TempHome home;
  fakes::Door door(home.path() / "door");
  Received received;
  auto transport = std::make_unique<PipeTransport>(
      fakes::startEngine(home, door.waitLine() + "\nexec dd bs=4096 <&3 >&4 2>/dev/null"), received.handlers());

  // Sizes around the pipe's buffer (64 KiB) and the engine's pieces, and many times both.
  const std::vector<std::size_t> sizes = {1, 300000, 17, 65535, 65536, 65537, 4095, 4097, 1 << 20, 2, 123457, 0};
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < sizes.size() * 2; ++i) {
    std::ostringstream message;
    message << "#" << i << ":" << std::string(sizes[i % sizes.size()], static_cast<char>('a' + i % 26));
    sent.push_back(message.str());
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i == sent.size() / 2) {
      ASSERT_TRUE(door.open());
    }
    transport->send(sent[i]);
  }

  ASSERT_TRUE(waitUntil([&] { return received.count() >= sent.size() || received.closed; }));
  std::lock_guard lock(received.mutex);
  ASSERT_EQ(received.messages.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Each begins with its number: a short view is enough to tell which one came instead.
    EXPECT_TRUE(received.messages[i] == sent[i]) << "message " << i << " came as " << received.messages[i].substr(0, 12)
                                                 << "... of " << received.messages[i].size() << " bytes";
  }
}

// The transport's end returns while the engine has not yet read what waits for it; that still
// goes out once the engine reads, and then the engine is killed and reaped in the background.
// The quit's wait for the engines' ends lasts until then.
TEST(PipeTransport, ItsEndHoldsNobodyYetWhatWaitedGoesOutAndTheEngineEnds) {
  testsupport::TempHome home;
  fakes::Door door(home.path() / "door");
  const auto got = home.path() / "got";
  // The engine's reader lives in a session of its own, so that it outlives the engine's group
  // and reads on until the pipe's end; the engine's own process reads nothing.
  const std::string script =
      "setsid sh -c \"" + door.waitLine() + "; exec cat <&3 > '" + got.string() + "'\" 4>&- &\nexec sleep 100000";
  Received received;
  PipeTransportBounds bounds;
  bounds.lastWritesPatience = kPatience;
  auto transport = std::make_unique<PipeTransport>(fakes::startEngine(home, script), received.handlers(), bounds);
  const pid_t engine = transport->processId();
  const std::string message(std::size_t{1} << 20, 'm');  // far more than the pipe holds
  transport->send("first");
  transport->send(message);

  auto end = onAnotherThread([&] { transport.reset(); });
  ASSERT_TRUE(returned(end));
  EXPECT_FALSE(fakes::wasKilled(engine));
  EXPECT_FALSE(PipeTransport::waitForEngineEnds(std::chrono::seconds(0)));

  ASSERT_TRUE(door.open());
  EXPECT_TRUE(PipeTransport::waitForEngineEnds(kPatience));
  EXPECT_TRUE(fakes::wasKilled(engine));
  EXPECT_TRUE(waitUntil([&] { return fakes::isReaped(engine); }));
  const std::string expected = std::string("first") + '\0' + message + '\0';
  EXPECT_TRUE(waitUntil([&] {
    std::error_code ec;
    return std::filesystem::file_size(got, ec) == expected.size();
  }));
  std::ifstream file(got, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == expected);
  EXPECT_FALSE(received.closed);  // the end is the transport's own: nothing is reported
}

}  // namespace
}  // namespace platform::devtools
