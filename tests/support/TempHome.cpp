#include "tests/support/TempHome.h"

#include <stdlib.h>

#include <string>

#include "platform/foundation/AppFolders.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"

namespace testsupport {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tandor-test.XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
  platform::AppFolders::setHome(path_);
  platform::Reachability::setOverride(platform::NetworkStatus::ReachableViaWiFi);
}

TempHome::~TempHome() {
  // Cookie changes not yet saved go into this home now, not into a re-created one later.
  platform::CookieStore::shared().flush();
  platform::Reachability::setOverride(std::nullopt);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
