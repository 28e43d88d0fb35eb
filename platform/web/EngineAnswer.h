#pragma once
// The answer to a page's download as the engine holds it, paused at its head: its body is taken
// out of the engine as a stream at once and read to its end, so that a download takes over the
// page's own request rather than asking the server again. The engine holds the page's scripts
// while the request is open, so it is read without waiting for the download: what comes before
// the download takes it over (the person names the file meanwhile) is kept in a temporary file
// of its own (unnamed, the owner's alone). Once read, or given up, the engine's request is
// ended. Main thread only.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HeldAnswer.h"
#include "platform/web/devtools/DevToolsMessage.h"

namespace platform {

class EngineAnswer : public HeldAnswer, public std::enable_shared_from_this<EngineAnswer> {
 public:
  // The request `requestId` of the page `sessionId` in the engine of `generation`, paused with
  // the head `response` (its body as the page would get it: decoded).
  static std::shared_ptr<EngineAnswer> take(std::string sessionId, int generation, std::string requestId,
                                            HttpResponse response);
  ~EngineAnswer() override;

  void deliver(const std::shared_ptr<HttpTask>& task, HttpRequest request, HttpTransferEvents events) override;

  // The engine's answer to a read of a held body: a command that waits for a script of the same
  // page deals with it meanwhile, as the engine runs no script of the page until the body is read.
  static bool isBodyRead(const devtools::DevToolsMessage& message);

 private:
  EngineAnswer(std::string sessionId, int generation, std::string requestId, HttpResponse response);
  // A command to the page's session; `answered` hears the engine's error or the result (an
  // engine that is gone answers at once).
  void send(const std::string& method, const devtools::Json& params,
            std::function<void(const std::optional<std::string>& error, const devtools::Json& result)> answered,
            bool bodyRead = false);
  void readNext();
  void received(const std::string& piece, bool end);
  void failed(const std::string& why);
  // Keeps a piece until the download takes the answer over.
  bool keep(const std::string& piece);
  // Hands the kept pieces to the download, and the end once there.
  void handOver();
  void finish(std::optional<HttpError> error);
  // The engine's request is ended, and its stream closed.
  void release();

  std::string sessionId_;
  int generation_;
  std::string requestId_;
  HttpResponse response_;
  std::string stream_;  // the engine's stream of the body, once taken
  bool reading_ = false;
  std::FILE* kept_ = nullptr;                    // pieces not yet handed over
  std::optional<std::optional<HttpError>> end_;  // how the body ended, once it has
  std::shared_ptr<HttpTask> task_;
  std::optional<HttpTransferEvents> events_;  // the download's, once it took the answer over
  std::shared_ptr<EngineAnswer> self_;        // alive while handing over
  bool released_ = false;
};

}  // namespace platform
