/*
 * Keeps one shared empty JSON object, built on the first call.
 */
#include "platform/web/devtools/ProtocolTypes.h"

#include <nlohmann/json.hpp>

namespace platform::devtools {

const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace platform::devtools
