#include "platform/web/devtools/NetworkListener.h"

#include <strings.h>

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform::devtools {

bool dispatchNetworkEvent(NetworkListener& listener, const DevToolsMessage& event) {
  const Json& p = event.params;
  if (event.method == "Network.loadingFailed") {
    listener.loadingFailed({textMember(p, "requestId"), textMember(p, "errorText"), flagMember(p, "canceled")});
    return true;
  }
  if (event.method == "Network.responseReceivedExtraInfo") {
    auto headers = p.find("headers");
    if (headers == p.end() || !headers->is_object()) return true;
    for (const auto& [name, value] : headers->items()) {
      if (strcasecmp(name.c_str(), "set-cookie") == 0) {
        listener.cookiesReceived();
        break;
      }
    }
    return true;
  }
  if (event.method == "Network.requestWillBeSentExtraInfo") {
    std::vector<Json> sent;
    auto associated = p.find("associatedCookies");
    if (associated == p.end() || !associated->is_array()) return true;
    for (const auto& entry : *associated) {
      if (!entry.is_object()) continue;
      auto blocked = entry.find("blockedReasons");
      bool held = blocked != entry.end() && blocked->is_array() && !blocked->empty();
      auto cookie = entry.find("cookie");
      if (!held && cookie != entry.end() && cookie->is_object()) sent.push_back(*cookie);
    }
    if (!sent.empty()) listener.cookiesSent(sent);
    return true;
  }
  return false;
}

}  // namespace platform::devtools
