/*
 * Translates between JSON text and the client's message type, and reads single members out of
 * loosely shaped JSON. Incoming text becomes either an answer, known by its id, or an event, known
 * by its method; anything else is returned as a reason without a message. The member readers don't
 * throw over a missing member or one of the wrong type but give a fallback or an empty container.
 */
#include "platform/web/devtools/DevToolsMessage.h"

#include <limits>

namespace platform::devtools {

namespace {
// The pointer leads into `object` and is good only as long as that lives unchanged.
const Json* memberOf(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::string textMember(const Json& object, const char* key, std::string_view fallback) {
  const Json* member = memberOf(object, key);
  return member && member->is_string() ? member->get<std::string>() : std::string(fallback);
}

bool flagMember(const Json& object, const char* key, bool fallback) {
  const Json* member = memberOf(object, key);
  return member && member->is_boolean() ? member->get<bool>() : fallback;
}

int intMember(const Json& object, const char* key, int fallback) {
  const Json* member = memberOf(object, key);
  if (!member || !member->is_number_integer()) return fallback;
  // The parser stores non-negative integers as unsigned, so both kinds are checked against int's
  // range before narrowing: 3000000000 gives the fallback instead of wrapping to a negative
  // number. A number written as 5.0 counts as floating point and gives the fallback too.
  if (member->is_number_unsigned()) {
    auto value = member->get<unsigned long long>();
    return value <= static_cast<unsigned long long>(std::numeric_limits<int>::max()) ? static_cast<int>(value)
                                                                                     : fallback;
  }
  auto value = member->get<long long>();
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max() ? static_cast<int>(value)
                                                                                              : fallback;
}

double numberMember(const Json& object, const char* key, double fallback) {
  const Json* member = memberOf(object, key);
  return member && member->is_number() ? member->get<double>() : fallback;
}

Json objectMember(const Json& object, const char* key) {
  const Json* member = memberOf(object, key);
  return member && member->is_object() ? *member : Json::object();
}

Json arrayMember(const Json& object, const char* key) {
  const Json* member = memberOf(object, key);
  return member && member->is_array() ? *member : Json::array();
}

ParsedMessage parseMessage(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, tested next.
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return {std::nullopt, "not JSON"};
  if (!json.is_object()) return {std::nullopt, "not a JSON object"};
  DevToolsMessage message;
  if (auto it = json.find("sessionId"); it != json.end() && it->is_string()) message.sessionId = it->get<std::string>();
  // An id of any type makes this an answer, so a null or text id is refused here rather than tried
  // as an event.
  if (auto it = json.find("id"); it != json.end()) {
    if (!it->is_number_integer()) return {std::nullopt, "an id that is not an integer"};
    message.id = it->get<long long>();
    // An error takes precedence over a result. Its code and text are each optional, and an error
    // that is not even an object still marks the answer as failed.
    if (auto error = json.find("error"); error != json.end()) {
      DevToolsError e;
      if (auto code = error->find("code"); code != error->end() && code->is_number_integer()) e.code = code->get<int>();
      if (auto text = error->find("message"); text != error->end() && text->is_string())
        e.message = text->get<std::string>();
      message.error = e;
    } else if (auto result = json.find("result"); result != json.end() && result->is_object()) {
      message.result = *result;
    }
    return {message, {}};
  }
  auto method = json.find("method");
  // The empty name is refused as well, so every event handed on has a method to tell it by.
  if (method == json.end() || !method->is_string() || method->get_ref<const std::string&>().empty()) {
    return {std::nullopt, "neither an answer nor an event"};
  }
  message.method = method->get<std::string>();
  if (auto params = json.find("params"); params != json.end() && params->is_object()) message.params = *params;
  return {message, {}};
}

std::string commandText(long long id, std::string_view method, const Json& params, std::string_view sessionId) {
  Json command = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
  // Left out when empty, which addresses the browser's own session.
  if (!sessionId.empty()) command["sessionId"] = sessionId;
  // Invalid UTF-8 from a page or a user is replaced rather than thrown about.
  return command.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace platform::devtools
