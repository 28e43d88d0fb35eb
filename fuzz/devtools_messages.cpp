// The engine's pipe: the byte stream cut into reads of the sizes the first bytes give, framed
// into messages (which must be the stream's NUL-ended pieces, whatever the cuts), each message
// parsed and handed to the listeners of every domain the web view follows.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/web/devtools/DevToolsMessage.h"
#include "platform/web/devtools/FetchListener.h"
#include "platform/web/devtools/MessageFramer.h"
#include "platform/web/devtools/NetworkListener.h"
#include "platform/web/devtools/PageListener.h"
#include "platform/web/devtools/RuntimeListener.h"

namespace {
using namespace platform::devtools;

struct AllListeners : NetworkListener, PageListener, FetchListener, RuntimeListener {};

// The messages of a whole stream read at once, and what is left after the last NUL.
std::vector<std::string> splitAtNul(std::string_view stream, std::string_view& rest) {
  std::vector<std::string> messages;
  for (auto end = stream.find('\0'); end != std::string_view::npos; end = stream.find('\0')) {
    messages.emplace_back(stream.substr(0, end));
    stream.remove_prefix(end + 1);
  }
  rest = stream;
  return messages;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  const std::size_t cuts[] = {input.byte() + 1u, input.byte() + 1u, input.byte() + 1u};
  const auto stream = fuzzing::asText(input.rest().data(), input.rest().size());

  MessageFramer framer;
  std::vector<std::string> framed;
  std::size_t at = 0;
  for (std::size_t i = 0; at < stream.size(); ++i) {
    const std::size_t length = std::min(cuts[i % 3], stream.size() - at);
    const bool taken = framer.append(stream.substr(at, length),
                                     [&framed](std::string message) { framed.push_back(std::move(message)); });
    if (!taken) std::abort();  // far below the bound
    at += length;
  }
  std::string_view rest;
  if (framed != splitAtNul(stream, rest) || framer.pending() != rest) std::abort();

  AllListeners listeners;
  for (const auto& text : framed) {
    auto parsed = parseMessage(text);
    if (!parsed.message) {
      if (parsed.error.empty()) std::abort();  // a refusal always says why
      continue;
    }
    const auto& message = *parsed.message;
    if (message.isAnswer() == message.isEvent()) std::abort();  // exactly one of the two
    if (!message.isEvent()) continue;
    dispatchNetworkEvent(listeners, message);
    dispatchPageEvent(listeners, message);
    dispatchFetchEvent(listeners, message);
    dispatchRuntimeEvent(listeners, message);
  }
  return 0;
}
