#pragma once
// What one HTTP exchange reports to whoever started it. Apart from the transfer itself
// (HttpTransfer.h), so that the client's users see no libcurl.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpTypes.h"

namespace platform {

struct HttpTransferEvents {
  std::function<void(const HttpResponse&)> response;  // once, before the first body byte
  // Each piece of the body; an error answered stops the transfer, and `done` reports it.
  std::function<std::optional<HttpError>(std::string_view)> data;
  std::function<void(const std::optional<HttpError>&)> done;
  std::function<void(const HttpProgress&)> progress;  // optional
  // Optional: adjusts the request on the transfer's own thread just before it goes out; an
  // error answered ends the transfer before it starts.
  std::function<std::optional<HttpError>(HttpRequest&)> beforeStart;
  // Optional: called on the transfer's own thread now and then while it runs (at least about
  // once a second, silent or not), so that a receiver can finish work it holds back.
  std::function<void()> tick;
};

}  // namespace platform
