#include "platform/web/devtools/FetchListener.h"

namespace platform::devtools {

bool dispatchFetchEvent(FetchListener& listener, const DevToolsMessage& event) {
  if (event.method != "Fetch.requestPaused") return false;
  const Json& p = event.params;
  PausedRequest paused;
  paused.requestId = p.value("requestId", "");
  paused.networkId = p.value("networkId", "");
  paused.frameId = p.value("frameId", "");
  paused.resourceType = p.value("resourceType", "");
  Json request = p.value("request", Json::object());
  paused.request.url = request.value("url", "");
  if (auto fragment = request.find("urlFragment"); fragment != request.end() && fragment->is_string()) {
    paused.request.url += fragment->get<std::string>();
  }
  paused.request.method = request.value("method", "GET");
  paused.request.body = request.value("postData", "");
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
      if (entry.is_object()) paused.responseHeaders.emplace_back(entry.value("name", ""), entry.value("value", ""));
    }
  }
  paused.responseErrorReason = p.value("responseErrorReason", "");
  listener.requestPaused(paused);
  return true;
}

Json headerEntries(const HttpHeaders& headers) {
  Json entries = Json::array();
  for (const auto& [name, value] : headers) entries.push_back({{"name", name}, {"value", value}});
  return entries;
}

}  // namespace platform::devtools
