#include "platform/web/devtools/FetchListener.h"

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform::devtools {

bool dispatchFetchEvent(FetchListener& listener, const DevToolsMessage& event) {
  if (event.method == "Fetch.authRequired") {
    const Json& p = event.params;
    Json challenge = objectMember(p, "authChallenge");
    listener.authRequired(AuthChallenge{textMember(p, "requestId"), textMember(objectMember(p, "request"), "url"),
                                        textMember(challenge, "origin"), textMember(challenge, "scheme"),
                                        textMember(challenge, "realm"), textMember(challenge, "source") == "Proxy"});
    return true;
  }
  if (event.method != "Fetch.requestPaused") return false;
  const Json& p = event.params;
  PausedRequest paused;
  paused.requestId = textMember(p, "requestId");
  paused.networkId = textMember(p, "networkId");
  paused.frameId = textMember(p, "frameId");
  paused.resourceType = textMember(p, "resourceType");
  Json request = objectMember(p, "request");
  paused.request.url = textMember(request, "url");
  if (auto fragment = request.find("urlFragment"); fragment != request.end() && fragment->is_string()) {
    paused.request.url += fragment->get<std::string>();
  }
  paused.request.method = textMember(request, "method", "GET");
  paused.request.body = textMember(request, "postData");
  if (auto headers = request.find("headers"); headers != request.end() && headers->is_object()) {
    for (auto& [name, value] : headers->items()) {
      if (value.is_string()) paused.request.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (auto status = p.find("responseStatusCode"); status != p.end() && status->is_number_integer()) {
    paused.responseStatusCode = status->get<int>();
  }
  if (auto headers = p.find("responseHeaders"); headers != p.end() && headers->is_array()) {
    for (const auto& entry : *headers) {
      if (entry.is_object()) paused.responseHeaders.emplace_back(textMember(entry, "name"), textMember(entry, "value"));
    }
  }
  paused.responseErrorReason = textMember(p, "responseErrorReason");
  listener.requestPaused(paused);
  return true;
}

Json headerEntries(const HttpHeaders& headers) {
  Json entries = Json::array();
  for (const auto& [name, value] : headers) entries.push_back({{"name", name}, {"value", value}});
  return entries;
}

}  // namespace platform::devtools
