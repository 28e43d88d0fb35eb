#include "platform/web/DesktopUserAgent.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/foundation/Locale.h"

namespace platform {

namespace {
constexpr std::string_view kHeadlessMarker = "Headless";
constexpr std::string_view kProductToken = "Chrome/";

// The major version after the product token ("156"), or "" when the agent has none.
std::string majorVersion(const std::string& agent) {
  auto at = agent.find(kProductToken);
  if (at == std::string::npos) return {};
  std::string major;
  for (auto i = at + kProductToken.size(); i < agent.size() && std::isdigit(static_cast<unsigned char>(agent[i]));
       ++i) {
    major.push_back(agent[i]);
  }
  return major;
}

std::string platformOf(const std::string& agent) {
  if (agent.find("Windows") != std::string::npos) return "Windows";
  if (agent.find("Android") != std::string::npos) return "Android";
  if (agent.find("CrOS") != std::string::npos) return "Chrome OS";
  if (agent.find("Macintosh") != std::string::npos || agent.find("Mac OS X") != std::string::npos) return "macOS";
  return "Linux";
}
}  // namespace

std::string desktopUserAgent(const std::string& engineUserAgent) {
  std::string agent = engineUserAgent;
  std::string marked = std::string(kHeadlessMarker) + std::string(kProductToken);
  for (auto at = agent.find(marked); at != std::string::npos; at = agent.find(marked, at)) {
    agent.erase(at, kHeadlessMarker.size());
  }
  // Desktop browsers send only the major version: "Chrome/156.0.7000.12" becomes "Chrome/156.0.0.0".
  auto at = agent.find(kProductToken);
  std::string major = majorVersion(agent);
  if (!major.empty()) {
    auto start = at + kProductToken.size();
    auto end = agent.find_first_not_of("0123456789.", start);
    agent.replace(start, (end == std::string::npos ? agent.size() : end) - start, major + ".0.0.0");
  }
  return agent;
}

std::optional<devtools::Json> userAgentMetadata(const std::string& userAgent, const std::string& engineVersion) {
  std::string major = majorVersion(userAgent);
  if (major.empty()) return std::nullopt;
  // The full version is the engine's own where the agent names the engine's major version (an
  // agent chosen in the settings may name another).
  std::string full = engineVersion.starts_with(major + ".") ? engineVersion : major + ".0.0.0";
  // The engine's own brand and one made-up brand that keeps sites from matching brand lists
  // exactly, as desktop browsers of the engine list them.
  devtools::Json brands = devtools::Json::array(
      {{{"brand", "Not)A;Brand"}, {"version", "8"}}, {{"brand", "Chromium"}, {"version", major}}});
  devtools::Json fullVersions = devtools::Json::array(
      {{{"brand", "Not)A;Brand"}, {"version", "8.0.0.0"}}, {{"brand", "Chromium"}, {"version", full}}});
  bool mobile = userAgent.find("Mobile") != std::string::npos;
  return devtools::Json{{"brands", brands},      {"fullVersionList", fullVersions},
                        {"fullVersion", full},   {"platform", platformOf(userAgent)},
                        {"platformVersion", ""}, {"architecture", "x86"},
                        {"bitness", "64"},       {"model", ""},
                        {"mobile", mobile}};
}

std::string preferredLanguages() {
  std::string language = Locale::languageCode();
  auto country = Locale::countryCode();
  std::string languages = country ? language + "-" + *country + "," + language : language;
  // English follows another language, as a desktop browser offers it by default.
  if (language != "en") return languages + ",en-US,en";
  return country ? languages : "en-US,en";
}

}  // namespace platform
