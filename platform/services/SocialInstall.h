#pragma once
// Tells the social network's service, once per installation, that the application with a given
// application id is installed.
#include <string>

namespace platform {

// Sends "<appId>/installs" to the service unless the service has already accepted it for this
// application id. The acceptance is kept in the library folder ("SocialInstall"); a request that
// fails is sent again at the next call, and a call while one is under way sends nothing.
void publishInstall(const std::string& appId);

}  // namespace platform
