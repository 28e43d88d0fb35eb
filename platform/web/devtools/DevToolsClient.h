#pragma once
// A DevTools protocol client: commands get rising ids and their answers are matched to them;
// events go to the handler of their session. Messages are read by the transport on its own
// thread and handed to the main run loop in the order they arrived. The main thread may also
// wait for one answer (sendAndWait); messages that arrive meanwhile are kept and delivered in
// order afterwards.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/devtools/DevToolsMessage.h"
#include "platform/web/devtools/DevToolsTransport.h"

namespace platform::devtools {

// Errors of the client itself, next to the engine's own (negative) error codes.
inline constexpr int kErrorTimedOut = 1;
inline constexpr int kErrorClosed = 2;

class DevToolsClient {
 public:
  using Reply = devtools::Reply;
  using EventHandler = std::function<void(const DevToolsMessage& event)>;

  // Makes the transport at once; throws what the factory throws.
  explicit DevToolsClient(const TransportFactory& factory, RunLoop& loop = RunLoop::main());
  ~DevToolsClient();
  DevToolsClient(const DevToolsClient&) = delete;
  DevToolsClient& operator=(const DevToolsClient&) = delete;

  // Sends a command; `reply` (if any) runs on the main run loop. After the transport closed,
  // the reply comes with kErrorClosed. Answers the command's id.
  long long send(std::string_view method, const Json& params = Json::object(), std::string_view sessionId = {},
                 Reply reply = {});
  // Sends a command and blocks the calling (main) thread until its answer, the time-out
  // (kErrorTimedOut; a late answer is dropped) or the end of the transport (kErrorClosed).
  // Messages that arrive meanwhile wait for their turn, except that when one of them is a
  // message `engineWaitsFor` names (the engine cannot answer before it is dealt with), it and
  // every message before it are delivered during the wait, in order.
  using Urgency = devtools::Urgency;
  DevToolsMessage sendAndWait(std::string_view method, const Json& params, std::string_view sessionId, Duration timeout,
                              const Urgency& engineWaitsFor = {});
  // Blocks the calling (main) thread until the answer to `id`, a command sent earlier with a
  // reply, or at most `timeout`, and hands that answer to its reply at once (the end of the
  // transport as an error); other messages wait for their turn. After the time-out the reply
  // still gets the answer when it comes. Nothing happens when the answer was already delivered.
  void waitForAnswer(long long id, Duration timeout);

  // Events of one session ("" for the browser's own); replaces an earlier handler.
  void setEventHandler(const std::string& sessionId, EventHandler handler);
  void removeEventHandler(const std::string& sessionId);
  // Runs once on the main run loop after the transport closed and every earlier message was
  // delivered (and every waiting reply failed).
  void setClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }
  // Runs on every command sent with send(), before it goes: the engine has work.
  void setSentHandler(std::function<void()> handler) { sentHandler_ = std::move(handler); }

  bool isClosed() const;
  // When the engine's last message came in (whether handed over yet or not).
  std::chrono::steady_clock::time_point lastArrival() const;
  // Whether a message that `matches` came in and was not handed over yet.
  bool hasUndelivered(const std::function<bool(const DevToolsMessage&)>& matches) const;
  int processId() const { return transport_ ? transport_->processId() : 0; }

 private:
  struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<DevToolsMessage> messages;
    bool closed = false;
    std::chrono::steady_clock::time_point lastArrival{};
  };

  // Waits for the answer to `id` and takes it out of the inbox (see sendAndWait).
  DevToolsMessage awaitAnswer(long long id, Duration timeout, const Urgency& engineWaitsFor);
  void deliverPending();
  void dispatch(const DevToolsMessage& message);
  void finishClosed();

  RunLoop& loop_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<DevToolsTransport> transport_;
  long long nextId_ = 1;
  std::map<long long, Reply> replies_;
  std::map<std::string, EventHandler> handlers_;
  std::function<void()> closedHandler_;
  std::function<void()> sentHandler_;
  bool closeReported_ = false;
};

}  // namespace platform::devtools
