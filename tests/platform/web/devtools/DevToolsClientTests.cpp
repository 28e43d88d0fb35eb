/*
 * Runs a real DevToolsClient against a scripted engine and checks which handler gets each message,
 * when and in what order. makeClient gives the client a factory, the client passes its handlers to
 * the ScriptedTransport built there, and each command sent is answered from a new thread through
 * those handlers. The tests then either block in sendAndWait or waitForAnswer, or call runUntil,
 * which lets queued messages reach their handlers on the test's side. Most tests log deliveries in
 * one vector, so that a single comparison checks both content and order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/web/devtools/DevToolsClient.h"
#include "tests/support/Patience.h"

namespace platform::devtools {
namespace {

// A transport whose engine is a script: for every command it sends, `answer` says which
// messages come back (by default the command's empty result), from another thread as a pipe
// reader would.
class ScriptedTransport : public DevToolsTransport {
 public:
  using Script = std::function<std::vector<std::string>(const Json& command)>;
  ScriptedTransport(Handlers handlers, Script script) : handlers_(std::move(handlers)), script_(std::move(script)) {}
  ~ScriptedTransport() override {
    // The reply threads use handlers_ through `this`, so they must be joined before the members
    // go.
    for (auto& t : threads_) t.join();
  }
  void send(const std::string& message) override {
    sent.push_back(message);
    Json command = Json::parse(message);
    // The script runs inside send(), on the sender's thread; only its replies go out on another.
    // Commands that a script keeps for later are therefore stored before the next send() begins.
    std::vector<std::string> replies =
        script_ ? script_(command)
                : std::vector<std::string>{Json{{"id", command["id"]}, {"result", Json::object()}}.dump()};
    // One thread per command keeps the replies to that command in order, but nothing orders the
    // replies to two different commands. `replies` is captured by copy because the local is gone
    // once send() returns.
    threads_.emplace_back([this, replies] {
      for (const auto& r : replies) {
        // The bare word "close" in a script's list is no message: it stands for the end of the
        // connection at that point in the sequence.
        if (r == "close") {
          handlers_.onClosed();
        } else {
          handlers_.onMessage(r);
        }
      }
    });
  }
  std::vector<std::string> sent;

 private:
  Handlers handlers_;
  Script script_;
  std::vector<std::thread> threads_;
};

// The number n tells apart events of the same method. An empty session leaves the member out:
// event("E", 1) gives an object with method "E" and params {"n": 1} only.
std::string event(const std::string& method, int n, const std::string& session = "") {
  Json e = {{"method", method}, {"params", {{"n", n}}}};
  if (!session.empty()) e["sessionId"] = session;
  return e.dump();
}

// Takes the id from the command, which is what ties the answer to it. The session is written even
// when the command had none, then as an empty string.
std::string answer(const Json& command, Json result = Json::object()) {
  return Json{{"id", command["id"]}, {"result", result}, {"sessionId", command.value("sessionId", "")}}.dump();
}

class DevToolsClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<DevToolsClient> makeClient(ScriptedTransport::Script script) {
    // The client owns the transport it gets from this factory; the fixture keeps only a plain
    // pointer to look at what was sent. The factory writes to the fixture through `this`.
    return std::make_unique<DevToolsClient>([this, script](DevToolsTransport::Handlers h) {
      auto t = std::make_unique<ScriptedTransport>(std::move(h), script);
      transport = t.get();
      return t;
    });
  }
  // Null until the factory has run, and valid only as long as the client that owns the transport.
  ScriptedTransport* transport = nullptr;
};

TEST_F(DevToolsClientTest, AnswersReachTheirCommandsAndEventsTheirSessions) {
  auto client = makeClient([](const Json& c) {
    // The answer sits between two events of different sessions, so the expected order below also
    // shows that answers and events share one queue when nobody waits.
    return std::vector<std::string>{event("Page.frameStoppedLoading", 1, "A"), answer(c, {{"echo", c["method"]}}),
                                    event("Target.targetCreated", 2)};
  });
  std::vector<std::string> seen;
  client->setEventHandler("A", [&](const DevToolsMessage& m) { seen.push_back("A " + m.method); });
  client->setEventHandler("", [&](const DevToolsMessage& m) { seen.push_back("browser " + m.method); });
  client->send("Page.reload", Json::object(), "A",
               [&](const DevToolsMessage& m) { seen.push_back("answer " + m.result.value("echo", "")); });
  ASSERT_TRUE(runUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"A Page.frameStoppedLoading", "answer Page.reload",
                                            "browser Target.targetCreated"}));
  // The session given to send() must be written into the command itself, not just used to route
  // what comes back.
  EXPECT_EQ(Json::parse(transport->sent[0])["sessionId"], "A");
}

TEST_F(DevToolsClientTest, EventsArrivingDuringAWaitAreDeliveredAfterItInOrder) {
  auto client = makeClient([](const Json& c) {
    // Events 1 and 2 precede the answer and 3 follows it, so the wait has to pass over two events
    // to find its answer.
    return std::vector<std::string>{event("E", 1), event("E", 2), answer(c, {{"v", 9}}), event("E", 3)};
  });
  std::vector<int> events;
  client->setEventHandler("", [&](const DevToolsMessage& m) { events.push_back(m.params.value("n", 0)); });
  DevToolsMessage m = client->sendAndWait("Runtime.evaluate", Json::object(), "", seconds(5));
  EXPECT_EQ(m.result.value("v", 0), 9);
  // The two events before the answer have already arrived here, yet no handler may have run:
  // sendAndWait holds them back until the loop turns.
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(runUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (std::vector<int>{1, 2, 3}));
}

TEST_F(DevToolsClientTest, WaitingForAnEarlierCommandHandsItsAnswerToItsReplyAtOnceAndOnce) {
  // Shared with the script, which stores the unanswered "Slow" command here so that "Release" can
  // later answer it under its id.
  auto slow = std::make_shared<Json>();
  auto client = makeClient([slow](const Json& c) {
    if (c["method"] == "Slow") {
      *slow = c;
      return std::vector<std::string>{};
    }
    // Answers only the stored command; "Release" itself gets no answer.
    if (c["method"] == "Release") return std::vector<std::string>{answer(*slow, {{"v", 9}})};
    return std::vector<std::string>{event("E", 1), answer(c, {{"v", 7}}), event("E", 2)};
  });
  std::vector<std::string> seen;
  client->setEventHandler(
      "", [&](const DevToolsMessage& m) { seen.push_back("event " + std::to_string(m.params.value("n", 0))); });
  long long id = client->send("Create", Json::object(), "", [&](const DevToolsMessage& m) {
    seen.push_back("answer " + std::to_string(m.result.value("v", 0)));
  });
  client->waitForAnswer(id, seconds(5));
  // No loop has turned since the send: the reply ran inside waitForAnswer, ahead of event 1, which
  // had arrived before the answer.
  EXPECT_EQ(seen, (std::vector<std::string>{"answer 7"}));
  // The events that came meanwhile keep their turn; the answer is not handed over again.
  ASSERT_TRUE(runUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"answer 7", "event 1", "event 2"}));
  // Waiting again for a command already answered must not run its reply a second time, so the
  // count stays at 3.
  client->waitForAnswer(id, seconds(5));
  EXPECT_EQ(seen.size(), 3u);

  // No answer in time: the wait ends, and the reply still gets the answer when it comes.
  long long later = client->send("Slow", Json::object(), "", [&](const DevToolsMessage& m) {
    // Tells an error from an answer, so a time-out wrongly handed to the reply would show up as
    // "failed".
    seen.push_back(m.error ? "failed" : "answer " + std::to_string(m.result.value("v", 0)));
  });
  // The script sends nothing for "Slow", so these 50 ms run out. Unlike sendAndWait, this wait
  // leaves the reply registered and reports no error to it.
  client->waitForAnswer(later, std::chrono::milliseconds(50));
  EXPECT_EQ(seen.size(), 3u);
  client->send("Release");
  ASSERT_TRUE(runUntil([&] { return seen.size() == 4; }));
  EXPECT_EQ(seen.back(), "answer 9");
}

TEST_F(DevToolsClientTest, AWaitDealsWithWhatTheEngineWaitsForInOrder) {
  // The engine answers the script only after it heard back about the paused request.
  std::shared_ptr<Json> evaluate = std::make_shared<Json>();
  auto client = makeClient([evaluate](const Json& c) {
    if (c["method"] == "Runtime.evaluate") {
      *evaluate = c;
      // Without the test's reaction to the paused request no answer would ever come, and the wait
      // below would last its full five seconds.
      return std::vector<std::string>{event("E", 1), event("Fetch.requestPaused", 2)};
    }
    if (c["method"] == "Fetch.continueRequest") return std::vector<std::string>{answer(*evaluate, {{"v", 1}})};
    return std::vector<std::string>{};
  });
  std::vector<std::string> seen;
  DevToolsClient* raw = client.get();
  // Runs while sendAndWait is still blocking and sends from within it, so the client must accept a
  // new command in the middle of a wait.
  client->setEventHandler("", [&](const DevToolsMessage& m) {
    seen.push_back(m.method);
    if (m.method == "Fetch.requestPaused") raw->send("Fetch.continueRequest");
  });
  // The last argument picks the events that must be handled during the wait instead of after it.
  DevToolsMessage m = client->sendAndWait("Runtime.evaluate", Json::object(), "", seconds(5),
                                          [](const DevToolsMessage& e) { return e.method == "Fetch.requestPaused"; });
  EXPECT_FALSE(m.error);
  EXPECT_EQ(m.result.value("v", 0), 1);
  // The predicate is false for "E", but it came first and so is delivered first; otherwise
  // handling the paused request at once would break the order. Both arrive without a runUntil.
  EXPECT_EQ(seen, (std::vector<std::string>{"E", "Fetch.requestPaused"}));
}

TEST_F(DevToolsClientTest, AWaitEndsAtItsTimeOutAndTheLateAnswerIsDropped) {
  std::shared_ptr<Json> held = std::make_shared<Json>();
  auto client = makeClient([held](const Json& c) {
    if (c["method"] == "Slow") *held = c;
    // The late answer goes out before the one to "Release", on the same thread. Once `released` is
    // set, the client has therefore already dealt with the late one.
    if (c["method"] == "Release") return std::vector<std::string>{answer(*held), answer(c)};
    return std::vector<std::string>{};
  });
  DevToolsMessage m = client->sendAndWait("Slow", Json::object(), "", std::chrono::milliseconds(50));
  ASSERT_TRUE(m.error);
  // A time-out comes back as an ordinary message with its error set, so callers check m.error and
  // need no separate result.
  EXPECT_EQ(m.error->code, kErrorTimedOut);
  bool released = false;
  client->send("Release", Json::object(), "", [&](const DevToolsMessage&) { released = true; });
  EXPECT_TRUE(runUntil([&] { return released; }));
}

TEST_F(DevToolsClientTest, TheEndOfTheTransportFailsWaitingCommandsThenReportsOnce) {
  auto client = makeClient([](const Json& c) {
    // The event precedes the end of the connection and must still be delivered, before any failure
    // is reported.
    if (c["method"] == "Close") return std::vector<std::string>{event("Last", 1), "close"};
    return std::vector<std::string>{};
  });
  std::vector<std::string> seen;
  client->setEventHandler("", [&](const DevToolsMessage& m) { seen.push_back(m.method); });
  client->setClosedHandler([&] { seen.push_back("closed"); });
  client->send("Pending", Json::object(), "", [&](const DevToolsMessage& m) {
    // Checks the code as well, so that only the failure caused by the closing counts.
    seen.push_back(m.error && m.error->code == kErrorClosed ? "pending failed" : "pending answered");
  });
  // Sent without a reply, so its own failure leaves no entry in `seen`.
  client->send("Close");
  // back() on an empty vector is undefined, hence the check for emptiness first.
  ASSERT_TRUE(runUntil([&] { return !seen.empty() && seen.back() == "closed"; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"Last", "pending failed", "closed"}));
  EXPECT_TRUE(client->isClosed());
  // After the end, commands fail with the same code instead of waiting: directly here, and through
  // the reply in the send() below.
  DevToolsMessage m = client->sendAndWait("After", Json::object(), "", seconds(5));
  ASSERT_TRUE(m.error);
  EXPECT_EQ(m.error->code, kErrorClosed);
  bool failed = false;
  client->send("After", Json::object(), "", [&](const DevToolsMessage& r) { failed = r.error.has_value(); });
  EXPECT_TRUE(runUntil([&] { return failed; }));
}

TEST_F(DevToolsClientTest, UnreadableMessagesAreDroppedAndTheRestGoOn) {
  // One piece is not JSON and one is JSON but no object. Both come before the answer on the same
  // thread, so a reply without an error proves that the client got past them.
  auto client = makeClient([](const Json& c) { return std::vector<std::string>{"garbage", "[]", answer(c)}; });
  bool answered = false;
  client->send("X", Json::object(), "", [&](const DevToolsMessage& m) { answered = !m.error; });
  EXPECT_TRUE(runUntil([&] { return answered; }));
}

}  // namespace
}  // namespace platform::devtools
