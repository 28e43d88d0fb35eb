#include "platform/web/EngineAnswer.h"

#include <set>
#include <utility>

#include "platform/foundation/Base64.h"
#include "platform/web/WebEngine.h"
#include "platform/web/devtools/DevToolsClient.h"

namespace platform {
namespace {

// Each read asks for this much: a piece crosses the engine's pipe once, as base64.
constexpr int kReadSize = 512 * 1024;

std::set<long long>& bodyReadsUnderWay() {
  static std::set<long long> reads;
  return reads;
}

}  // namespace

bool EngineAnswer::isBodyRead(const devtools::DevToolsMessage& message) {
  return message.id && bodyReadsUnderWay().count(*message.id) > 0;
}

std::shared_ptr<EngineAnswer> EngineAnswer::take(std::string sessionId, int generation, std::string requestId,
                                                 HttpResponse response) {
  std::shared_ptr<EngineAnswer> answer(
      new EngineAnswer(std::move(sessionId), generation, std::move(requestId), std::move(response)));
  std::weak_ptr<EngineAnswer> weak = answer;
  answer->send(
      "Fetch.takeResponseBodyAsStream", {{"requestId", answer->requestId_}},
      [weak](const std::optional<std::string>& error, const devtools::Json& result) {
        auto self = weak.lock();
        if (!self) return;
        if (error) return self->failed(*error);
        self->stream_ = devtools::textMember(result, "stream");
        self->readNext();
      },
      true);
  return answer;
}

EngineAnswer::EngineAnswer(std::string sessionId, int generation, std::string requestId, HttpResponse response)
    : sessionId_(std::move(sessionId)),
      generation_(generation),
      requestId_(std::move(requestId)),
      response_(std::move(response)) {}

EngineAnswer::~EngineAnswer() {
  release();
  if (kept_) std::fclose(kept_);
}

void EngineAnswer::deliver(const std::shared_ptr<HttpTask>& task, HttpRequest request, HttpTransferEvents events) {
  if (events_ || task_) return;
  self_ = shared_from_this();
  task_ = task;
  std::optional<HttpError> refused = events.beforeStart ? events.beforeStart(request) : std::nullopt;
  if (!refused && events.response) events.response(response_);
  events_ = std::move(events);
  if (refused) return finish(refused);
  handOver();
  readNext();
}

void EngineAnswer::send(const std::string& method, const devtools::Json& params,
                        std::function<void(const std::optional<std::string>&, const devtools::Json&)> answered,
                        bool bodyRead) {
  WebEngine& engine = WebEngine::shared();
  devtools::DevToolsClient* client =
      engine.isRunning() && engine.generation() == generation_ ? engine.client() : nullptr;
  if (!client) {
    if (answered) answered("the web engine stopped", devtools::Json::object());
    return;
  }
  devtools::DevToolsClient::Reply reply;
  if (answered) {
    reply = [answered = std::move(answered)](const devtools::DevToolsMessage& m) {
      if (m.id) bodyReadsUnderWay().erase(*m.id);
      answered(m.error ? std::optional<std::string>(m.error->message) : std::nullopt, m.result);
    };
  }
  long long id = client->send(method, params, sessionId_, std::move(reply));
  if (bodyRead) bodyReadsUnderWay().insert(id);
}

void EngineAnswer::readNext() {
  if (reading_ || end_ || stream_.empty() || released_) return;
  reading_ = true;
  std::weak_ptr<EngineAnswer> weak = weak_from_this();
  send(
      "IO.read", {{"handle", stream_}, {"size", kReadSize}},
      [weak](const std::optional<std::string>& error, const devtools::Json& result) {
        auto self = weak.lock();
        if (!self) return;
        self->reading_ = false;
        if (error) return self->failed(*error);
        std::string data = devtools::textMember(result, "data");
        if (devtools::flagMember(result, "base64Encoded")) {
          auto decoded = base64::decodeToString(data);
          if (!decoded) return self->failed("the engine sent a piece that is not base64");
          data = std::move(*decoded);
        }
        self->received(data, devtools::flagMember(result, "eof"));
      },
      true);
}

void EngineAnswer::received(const std::string& piece, bool end) {
  if (end_) return;
  if (!piece.empty()) {
    if (!events_) {
      if (!keep(piece)) return failed("cannot keep the page's download until it is taken over");
    } else if (auto error = events_->data(piece)) {
      return finish(error);
    } else if (events_->tick) {
      events_->tick();
    }
  }
  if (!end) return readNext();
  end_.emplace(std::nullopt);
  release();
  handOver();
}

void EngineAnswer::failed(const std::string& why) {
  if (end_) return;
  end_.emplace(HttpError{kHttpErrorNetworkConnectionLost, "the page's download broke off: " + why});
  release();
  handOver();
}

bool EngineAnswer::keep(const std::string& piece) {
  if (!kept_) kept_ = std::tmpfile();
  return kept_ && std::fwrite(piece.data(), 1, piece.size(), kept_) == piece.size();
}

void EngineAnswer::handOver() {
  if (!events_) return;
  if (std::FILE* kept = std::exchange(kept_, nullptr)) {
    std::rewind(kept);
    std::string piece(kReadSize, '\0');
    std::optional<HttpError> error;
    while (!error) {
      std::size_t n = std::fread(piece.data(), 1, piece.size(), kept);
      if (n == 0) break;
      error = events_->data(std::string_view(piece.data(), n));
      if (events_->tick) events_->tick();
    }
    if (!error && std::ferror(kept))
      error = HttpError{kHttpErrorFileManagement, "cannot read the page's download back"};
    std::fclose(kept);
    if (error) return finish(error);
  }
  if (end_) finish(*end_);
}

void EngineAnswer::finish(std::optional<HttpError> error) {
  auto keep = std::move(self_);
  auto events = std::move(*events_);
  events_.reset();
  end_.emplace(error);
  release();
  if (events.done) events.done(error);
}

void EngineAnswer::release() {
  if (released_) return;
  released_ = true;
  // The engine's request was taken over: it is ended here, whether read whole or not.
  if (!stream_.empty()) send("IO.close", {{"handle", stream_}}, nullptr);
  send("Fetch.failRequest", {{"requestId", requestId_}, {"errorReason", "Aborted"}}, nullptr);
}

}  // namespace platform
