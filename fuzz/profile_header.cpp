// The web service's profile reply on its way into the session header: whatever the reply holds,
// the header keeps its line structure and carries printable ASCII only.
#include <algorithm>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "fuzz/OwnFolder.h"
#include "platform/foundation/AppFolders.h"
#include "session/service/ProfileRequest.h"
#include "session/wire/SessionHeader.h"

namespace {

// Settings are read from an empty home of the target's own, not the user's.
void useOwnHome() {
  static const fuzzing::OwnFolder home("profile");
  static const bool installed = (platform::AppFolders::setHome(home.path()), true);
  (void)installed;
}

bool isHeaderText(const std::string& header) {
  return std::all_of(header.begin(), header.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  useOwnHome();
  static const auto lineCount = std::ranges::count(tandor::SessionHeader::build({}), '\n');
  auto profile = tandor::ProfileRequest::parseReply(fuzzing::asText(data, size));
  if (!profile) return 0;
  std::string header = tandor::SessionHeader::build(*profile);
  if (!isHeaderText(header) || std::ranges::count(header, '\n') != lineCount) std::abort();
  return 0;
}
