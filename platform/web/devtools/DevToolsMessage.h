#pragma once
// One message of the DevTools protocol as it arrives from the engine: an answer to a command
// (with its id, and a result or an error) or an event (a method and its parameters), either of
// them for a session of one target or for the browser itself (no session).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web/devtools/ProtocolTypes.h"

namespace platform::devtools {

struct DevToolsError {
  int code = 0;
  std::string message;
};

struct DevToolsMessage {
  std::optional<long long> id;  // set for answers
  std::string method;           // set for events
  Json params = Json::object();
  Json result = Json::object();
  std::optional<DevToolsError> error;
  std::string sessionId;  // empty: the browser's own session

  bool isAnswer() const { return id.has_value(); }
  bool isEvent() const { return !id && !method.empty(); }
};

// What parsing one message gave: the message, or why it is not one.
struct ParsedMessage {
  std::optional<DevToolsMessage> message;
  std::string error;
};

// Parses one message (without its NUL terminator). Never throws: text that is not JSON, not an
// object, or neither an answer nor an event gives an error.
ParsedMessage parseMessage(std::string_view text);

// Members of the engine's JSON, read without trusting its shape (a page can hand in what its
// bindings report): the member `key` when `object` is an object holding it with a value of the
// wanted kind, else the fallback. An integer beyond an int's range gives the fallback too.
std::string textMember(const Json& object, const char* key, std::string_view fallback = "");
bool flagMember(const Json& object, const char* key, bool fallback = false);
int intMember(const Json& object, const char* key, int fallback = 0);
double numberMember(const Json& object, const char* key, double fallback = 0);
Json objectMember(const Json& object, const char* key);  // an empty object otherwise
Json arrayMember(const Json& object, const char* key);   // an empty array otherwise

// The text of a command, ready to be sent (without the NUL terminator).
std::string commandText(long long id, std::string_view method, const Json& params, std::string_view sessionId);

}  // namespace platform::devtools
