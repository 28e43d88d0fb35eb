#pragma once
// The engine protocol's types by name only: its JSON values, its messages and the callbacks that
// take them. A header that only passes them along includes this one; the code that reads or
// builds them includes DevToolsMessage.h, which brings in the JSON library whole.
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace platform::devtools {

using Json = nlohmann::json;
struct DevToolsMessage;

// The parameters of a command that has none: an empty object.
const Json& emptyObject();

// The answer to a command: its `error` is set when the command failed, timed out or the engine went.
using Reply = std::function<void(const DevToolsMessage& message)>;
// Whether a message is one the engine waits on before it can answer.
using Urgency = std::function<bool(const DevToolsMessage& message)>;

}  // namespace platform::devtools
