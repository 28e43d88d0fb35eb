/*
 * Sends a one-time install notice and records its acceptance in a small file. The in-memory set
 * holds back a second request while one is pending, and the file does so after success. A failure
 * leaves neither behind, so a later call tries again.
 */
#include "platform/services/SocialInstall.h"

#include <filesystem>
#include <set>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/services/SocialSession.h"

namespace platform {
namespace {

constexpr const char* kPublishedFile = "SocialInstall";

std::filesystem::path publishedPath() { return AppFolders::library() / kPublishedFile; }

bool isPublished(const std::string& appId) {
  // The whole content is compared with the id, so the file remembers one id at a time and a
  // different one counts as not yet published.
  auto bytes = readFile(publishedPath());
  return bytes && std::string(bytes->begin(), bytes->end()) == appId;
}

// The application ids whose request is under way (touched on the main thread only).
std::set<std::string>& underWay() {
  static std::set<std::string> ids;
  return ids;
}

}  // namespace

void publishInstall(const std::string& appId) {
  if (appId.empty() || underWay().count(appId) || isPublished(appId)) return;
  underWay().insert(appId);
  SocialRequest::startWithGraphPath(
      nullptr, appId + "/installs", {}, "POST", [appId](const Value&, const std::optional<SocialError>& error) {
        underWay().erase(appId);
        if (error) {
          logInfo("social: the installation was not published: " + error->localizedDescription);
          return;
        }
        std::error_code ec;
        std::filesystem::create_directories(publishedPath().parent_path(), ec);
        if (!writeFileAtomically(publishedPath(), appId)) {
          logWarning("social: " + publishedPath().string() + " could not be written");
        }
      });
}

}  // namespace platform
