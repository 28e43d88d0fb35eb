// Name lookups against a resolver of the test's own: one that never answers holds back neither
// other lookups, nor the streams that wait for it when they are released, nor the process's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/net/NameLookup.h"
#include "platform/net/SocketStream.h"
#include "tests/support/OneConnectionPeer.h"

namespace platform {
namespace {

using boost::asio::ip::tcp;

// Lookups of a held name that gave up because they were told to stop.
std::atomic<int> heldLookupsStopped{0};

// Names ending in ".held" are answered only once the test lets them go (never, unless it does
// or the lookup is told to stop); "peer.test" is the loopback address; any other name is unknown.
class HeldResolver {
 public:
  HeldResolver() {
    // The lookup threads share the state, not the resolver: they may outlive it.
    NameLookup::setResolver(
        [state = state_](const std::string& host, int port, std::stop_token stop, boost::system::error_code& error) {
          NameLookup::Endpoints found;
          if (host.ends_with(".held")) {
            std::unique_lock lock(state->mutex);
            ++state->held;
            state->changed.notify_all();
            if (!state->changed.wait(lock, stop, [&] { return state->released; })) {
              error = boost::asio::error::operation_aborted;
              ++heldLookupsStopped;
              return found;
            }
            ++state->answered;
            found.emplace_back(boost::asio::ip::address_v4::loopback(), port);
          } else if (host == "peer.test") {
            found.emplace_back(boost::asio::ip::address_v4::loopback(), port);
          } else {
            error = boost::asio::error::host_not_found;
          }
          return found;
        });
  }
  ~HeldResolver() {
    release();
    NameLookup::setResolver({});
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }
  int held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
  }
  int answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool released = false;
    int held = 0;
    int answered = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct Events : StreamDelegate {
  std::vector<StreamEvent> seen;
  void streamHandleEvent(Stream&, StreamEvent event) override { seen.push_back(event); }
  bool has(StreamEvent event) const { return std::find(seen.begin(), seen.end(), event) != seen.end(); }
};

bool runUntil(const std::function<bool()>& condition) {
  return RunLoop::main().runUntil(condition, std::chrono::seconds(20));
}

void openWith(StreamPair& streams, Events& events) {
  streams.input->setDelegate(&events);
  streams.output->setDelegate(&events);
  streams.input->open();
  streams.output->open();
}

TEST(NameLookup, ANameNeverAnsweredHoldsBackNoOtherConnectionAndIsDroppedWithItsStreams) {
  HeldResolver resolver;
  Events heldEvents;
  auto held = getStreamsToHostPort("server.held", 9);
  openWith(held, heldEvents);
  ASSERT_TRUE(runUntil([&] { return resolver.held() == 1; }));

  // A name looked up while the first still waits connects and carries bytes.
  std::string peerGot;
  testsupport::OneConnectionPeer peer([&](tcp::socket& s) {
    char buffer[2];
    boost::asio::read(s, boost::asio::buffer(buffer));
    peerGot.assign(buffer, 2);
  });
  Events peerEvents;
  auto connected = getStreamsToHostPort("peer.test", peer.port());
  openWith(connected, peerEvents);
  ASSERT_TRUE(runUntil([&] { return peerEvents.has(StreamEvent::HasSpaceAvailable); }));
  const std::uint8_t bytes[] = {'o', 'k'};
  EXPECT_EQ(connected.output->writeMaxLength(bytes, 2), 2);
  peer.waitForScript();
  EXPECT_EQ(peerGot, "ok");

  // Released while its name is looked up: the late answer reaches nobody.
  closeAndRelease(held.input, held.output);
  resolver.release();
  ASSERT_TRUE(runUntil([&] { return resolver.answered() == 1; }));
  RunLoop::main().runFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(heldEvents.seen.empty());
  closeAndRelease(connected.input, connected.output);
}

TEST(NameLookup, AnUnknownNameFailsBothStreams) {
  HeldResolver resolver;
  Events events;
  auto streams = getStreamsToHostPort("missing.test", 9);
  openWith(streams, events);
  ASSERT_TRUE(runUntil([&] { return events.seen.size() == 2; }));
  EXPECT_EQ(events.seen, (std::vector<StreamEvent>{StreamEvent::ErrorOccurred, StreamEvent::ErrorOccurred}));
  EXPECT_EQ(streams.input->status(), StreamStatus::Error);
}

TEST(NameLookup, TheSystemsResolverFindsTheLoopbackName) {
  boost::system::error_code error;
  NameLookup::Endpoints found;
  bool given = false;
  auto lookup =
      NameLookup::start("localhost", 8123, [&](const boost::system::error_code& e, const NameLookup::Endpoints& f) {
        error = e;
        found = f;
        given = true;
      });
  ASSERT_TRUE(runUntil([&] { return given; }));
  EXPECT_FALSE(error) << error.message();
  ASSERT_FALSE(found.empty());
  for (const auto& endpoint : found) {
    EXPECT_TRUE(endpoint.address().is_loopback()) << endpoint;
    EXPECT_EQ(endpoint.port(), 8123);
  }
}

TEST(NameLookup, LookupsBeyondTheRunningOnesWaitTheirTurnAndAGivenUpOneIsNeverAnswered) {
  HeldResolver resolver;
  const int count = static_cast<int>(NameLookup::kMaxRunning) + 4;
  std::vector<std::shared_ptr<NameLookup>> lookups;
  std::vector<int> answers(count, 0);
  for (int i = 0; i < count; ++i) {
    lookups.push_back(
        NameLookup::start("n" + std::to_string(i) + ".held", 80,
                          [&answers, i](const boost::system::error_code& error, const NameLookup::Endpoints& found) {
                            answers[i] += !error && found.size() == 1 ? 1 : 100;
                          }));
  }
  ASSERT_TRUE(runUntil([&] { return resolver.held() == static_cast<int>(NameLookup::kMaxRunning); }));
  lookups.back()->cancel();   // still waiting for a place
  lookups.front()->cancel();  // under way
  resolver.release();
  ASSERT_TRUE(runUntil([&] { return std::count(answers.begin(), answers.end(), 1) == count - 2; }));
  RunLoop::main().runFor(std::chrono::milliseconds(100));
  EXPECT_EQ(answers.front(), 0);
  EXPECT_EQ(answers.back(), 0);
  EXPECT_EQ(resolver.answered(), count - 1);  // the waiting one given up was never looked up
}

TEST(NameLookupDeathTest, TheProgramsEndStopsALookupThatNeverAnswersAndJoinsItsThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(20);  // a program that waits for the lookup ends by the alarm instead
        // Registered before the first lookup, so it runs after the lookups' own exit handler:
        // by then the lookup's thread has been joined, so its resolver has returned.
        std::atexit([] { std::_Exit(heldLookupsStopped == 1 ? 0 : 4); });
        HeldResolver resolver;
        Events events;
        auto streams = getStreamsToHostPort("server.held", 9);
        openWith(streams, events);
        runUntil([&] { return resolver.held() == 1; });
        closeAndRelease(streams.input, streams.output);
        if (resolver.held() != 1) std::_Exit(3);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(NameLookupDeathTest, ALookupThatCannotStopHoldsBackTheProgramsEndNoLongerThanItsPatience) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(20);  // a program that waits for the lookup ends by the alarm instead
        std::atomic<bool> looking{false};
        // Like the system's lookup with a silent name server: deaf to the stop.
        NameLookup::setResolver([&looking](const std::string&, int, std::stop_token, boost::system::error_code&) {
          looking = true;
          for (;;) pause();
          return NameLookup::Endpoints{};
        });
        Events events;
        auto streams = getStreamsToHostPort("server.deaf", 9);
        openWith(streams, events);
        runUntil([&] { return looking.load(); });
        if (!looking) std::_Exit(3);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
