#pragma once
// An answer that has already come and is held by whoever received it (the web engine holds the
// answer to a page's download), for a download to take over instead of asking the server again:
// it is the one request the page made, with its method, body, cookies and credentials.
#include <memory>
#include <string>

#include "platform/net/HttpTransferEvents.h"

namespace platform {

class HttpTask;

class HeldAnswer {
 public:
  // An answer that nobody took over is given up.
  virtual ~HeldAnswer() = default;
  // Hands the answer over once, on the main run loop, through the events a transfer of
  // `request` reports: beforeStart (an error answered ends it there), the answer's head, its
  // body piece by piece (an error answered, or the task's cancel, stops it), tick now and then,
  // and done.
  virtual void deliver(const std::shared_ptr<HttpTask>& task, HttpRequest request, HttpTransferEvents events) = 0;
};

// Held answers travel by a token where only values go (a notification's user info): kept until
// taken, once. The oldest that nobody took are given up once a few are waiting.
std::string keepHeldAnswer(std::shared_ptr<HeldAnswer> answer);
std::shared_ptr<HeldAnswer> takeHeldAnswer(const std::string& token);

}  // namespace platform
