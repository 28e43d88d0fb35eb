#include "platform/web/DesktopUserAgent.h"

namespace platform {

namespace {
constexpr std::string_view kHeadlessMarker = "Headless";
constexpr std::string_view kProductToken = "Chrome/";
}  // namespace

std::string desktopUserAgent(const std::string& engineUserAgent) {
  std::string agent = engineUserAgent;
  std::string marked = std::string(kHeadlessMarker) + std::string(kProductToken);
  for (auto at = agent.find(marked); at != std::string::npos; at = agent.find(marked, at)) {
    agent.erase(at, kHeadlessMarker.size());
  }
  return agent;
}

}  // namespace platform
