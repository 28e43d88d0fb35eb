/*
 * Carries commands to the engine and routes what comes back to whoever asked or listens. The
 * transport's handlers parse each message, put it into the mutex-guarded inbox and post a delivery
 * to the run loop, which takes messages from the front: those with an id go to the reply stored
 * for it, the others to their session's handler. A blocking wait instead searches the same inbox
 * for its own answer. The reply and handler maps have no lock, so they belong to the main thread
 * alone. Since callbacks may destroy the client, a weak pointer to alive_ is checked before
 * members are touched again.
 */
#include "platform/web/devtools/DevToolsClient.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "platform/foundation/Log.h"

namespace platform::devtools {

namespace {

DevToolsMessage failure(long long id, int code, std::string text) {
  DevToolsMessage m;
  m.id = id;
  m.error = DevToolsError{code, std::move(text)};
  return m;
}

}  // namespace

DevToolsClient::DevToolsClient(const TransportFactory& factory, RunLoop& loop) : loop_(loop) {
  std::weak_ptr<bool> alive = alive_;
  auto wake = [this, alive, &loop] {
    // The posted delivery may run after the client is gone, so it checks the weak pointer on the
    // loop before it uses `this`.
    boost::asio::post(loop.context(), [this, alive] {
      if (alive.lock()) deliverPending();
    });
  };
  DevToolsTransport::Handlers handlers;
  handlers.onMessage = [inbox = inbox_, wake](std::string text) {
    // Parsing happens before the lock is taken, so a large message does not hold up a main thread
    // that wants the inbox.
    ParsedMessage parsed = parseMessage(text);
    if (!parsed.message) {
      logWarning("web engine: dropped a message that is " + parsed.error);
      return;
    }
    {
      std::lock_guard lock(inbox->mutex);
      inbox->messages.push_back(std::move(*parsed.message));
      inbox->lastArrival = std::chrono::steady_clock::now();
    }
    inbox->arrived.notify_all();
    wake();
  };
  handlers.onClosed = [inbox = inbox_, wake] {
    {
      std::lock_guard lock(inbox->mutex);
      inbox->closed = true;
    }
    inbox->arrived.notify_all();
    wake();
  };
  transport_ = factory(std::move(handlers));
}

DevToolsClient::~DevToolsClient() {
  // The transport's reader stops before the inbox and the handlers go.
  transport_.reset();
}

std::chrono::steady_clock::time_point DevToolsClient::lastArrival() const {
  std::lock_guard lock(inbox_->mutex);
  return inbox_->lastArrival;
}

bool DevToolsClient::hasUndelivered(const std::function<bool(const DevToolsMessage&)>& matches) const {
  std::lock_guard lock(inbox_->mutex);
  return std::any_of(inbox_->messages.begin(), inbox_->messages.end(), matches);
}

bool DevToolsClient::isClosed() const {
  std::lock_guard lock(inbox_->mutex);
  return inbox_->closed;
}

long long DevToolsClient::send(std::string_view method, const Json& params, std::string_view sessionId, Reply reply) {
  long long id = nextId_++;
  if (isClosed()) {
    if (reply) {
      std::weak_ptr<bool> alive = alive_;
      // Posted rather than called, so the caller has the id in hand before its reply runs, just as
      // with a living engine.
      boost::asio::post(loop_.context(), [alive, reply = std::move(reply), id] {
        if (alive.lock()) reply(failure(id, kErrorClosed, "the web engine is not running"));
      });
    }
    return id;
  }
  if (reply) replies_[id] = std::move(reply);
  if (sentHandler_) sentHandler_();
  transport_->send(commandText(id, method, params, sessionId));
  return id;
}

DevToolsMessage DevToolsClient::sendAndWait(std::string_view method, const Json& params, std::string_view sessionId,
                                            Duration timeout, const Urgency& engineWaitsFor) {
  long long id = nextId_++;
  if (isClosed()) return failure(id, kErrorClosed, "the web engine is not running");
  // No entry goes into replies_, which is why an answer arriving after the time-out finds nobody
  // in dispatch and is dropped.
  transport_->send(commandText(id, method, params, sessionId));
  return awaitAnswer(id, timeout, engineWaitsFor);
}

void DevToolsClient::waitForAnswer(long long id, Duration timeout) {
  if (!replies_.count(id)) return;
  // Nothing is delivered during the wait, so the reply is still there afterwards.
  DevToolsMessage answer = awaitAnswer(id, timeout, {});
  // Not answered yet: the reply stays for the answer, which comes in its turn.
  if (answer.error && answer.error->code == kErrorTimedOut) return;
  auto it = replies_.find(id);
  if (it == replies_.end()) return;
  Reply reply = std::move(it->second);
  // The entry goes before the reply runs, because the reply may send further commands and change
  // the map.
  replies_.erase(it);
  reply(answer);
}

DevToolsMessage DevToolsClient::awaitAnswer(long long id, Duration timeout, const Urgency& engineWaitsFor) {
  std::weak_ptr<bool> alive = alive_;
  // The deadline is fixed once, so other messages waking the wait do not prolong it.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(inbox_->mutex);
  while (true) {
    auto& messages = inbox_->messages;
    auto answer = std::find_if(messages.begin(), messages.end(), [&](const DevToolsMessage& m) { return m.id == id; });
    // The answer is taken from wherever it stands in the queue, ahead of older messages, which
    // keep their places.
    if (answer != messages.end()) {
      DevToolsMessage found = std::move(*answer);
      messages.erase(answer);
      return found;
    }
    auto urgent = engineWaitsFor ? std::find_if(messages.begin(), messages.end(), engineWaitsFor) : messages.end();
    if (urgent != messages.end()) {
      // With A, B and C waiting and B urgent, A and B are moved out and dispatched in that order
      // while C stays. The lock is released meanwhile, because handlers may call methods that take
      // this same mutex. The loop then searches afresh, as the inbox may have changed.
      std::deque<DevToolsMessage> now(std::make_move_iterator(messages.begin()),
                                      std::make_move_iterator(std::next(urgent)));
      messages.erase(messages.begin(), std::next(urgent));
      lock.unlock();
      for (const auto& m : now) {
        dispatch(m);
        if (!alive.lock()) return failure(id, kErrorClosed, "the web engine client went away");
      }
      lock.lock();
      continue;
    }
    // Looked at only after the messages, so an answer that came in before the transport closed is
    // still returned.
    if (inbox_->closed) return failure(id, kErrorClosed, "the web engine stopped");
    // An answer may slip in just as the time runs out; the second search notices it and the loop
    // goes round once more to take it.
    if (inbox_->arrived.wait_until(lock, deadline) == std::cv_status::timeout &&
        std::none_of(messages.begin(), messages.end(), [&](const DevToolsMessage& m) { return m.id == id; })) {
      return failure(id, kErrorTimedOut, "no answer in time");
    }
  }
}

void DevToolsClient::setEventHandler(const std::string& sessionId, EventHandler handler) {
  handlers_[sessionId] = std::move(handler);
}

void DevToolsClient::removeEventHandler(const std::string& sessionId) { handlers_.erase(sessionId); }

// Each arrival posts a delivery, but the first to run empties the inbox and later ones find
// nothing to do. Messages are taken one at a time, so that a handler which blocks for an answer
// still finds the rest in the inbox.
void DevToolsClient::deliverPending() {
  std::weak_ptr<bool> alive = alive_;
  while (true) {
    DevToolsMessage message;
    {
      std::lock_guard lock(inbox_->mutex);
      if (inbox_->messages.empty()) {
        // The end is reported only once the inbox is empty, and closeReported_ keeps deliveries
        // posted later from reporting it again.
        if (!inbox_->closed || closeReported_) return;
        break;
      }
      message = std::move(inbox_->messages.front());
      inbox_->messages.pop_front();
    }
    dispatch(message);
    if (!alive.lock()) return;  // a handler destroyed the client
  }
  finishClosed();
}

void DevToolsClient::dispatch(const DevToolsMessage& message) {
  if (message.id) {
    auto it = replies_.find(*message.id);
    if (it == replies_.end()) return;  // an answer nobody waits for any more
    // Moved out and erased first, so each reply runs at most once and may itself change replies_.
    Reply reply = std::move(it->second);
    replies_.erase(it);
    reply(message);
    return;
  }
  auto it = handlers_.find(message.sessionId);
  if (it == handlers_.end()) return;
  EventHandler handler = it->second;  // a copy: the handler may replace itself
  handler(message);
}

void DevToolsClient::finishClosed() {
  closeReported_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The replies are failed from a local map, in rising order of id, so they may use the client or
  // even destroy it without upsetting the loop. Commands they send now are answered through the
  // closed branch of send and add nothing to replies_.
  auto waiting = std::move(replies_);
  replies_.clear();
  for (auto& [id, reply] : waiting) {
    reply(failure(id, kErrorClosed, "the web engine stopped"));
    if (!alive.lock()) return;
  }
  if (closedHandler_) {
    // Runs from a copy, which outlives the member if the handler replaces itself or destroys the
    // client.
    auto handler = closedHandler_;
    handler();
  }
}

}  // namespace platform::devtools
