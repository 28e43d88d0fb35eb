// The server's browser commands through the session's browser face: a run of commands (each one
// text field of the input) changes the page state, tabs and cookies; whatever cookies they
// store, the cookie file written afterwards reads back with all of them.
#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzInput.h"
#include "fuzz/OwnFolder.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "session/UIRemoteViewBrowser.h"

namespace fs = std::filesystem;

// The face's views measure text through Pango, whose font configuration keeps its caches for the
// life of the process: that memory is still held at exit by design and is no finding.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Settings and cookies are read from and saved to a home of the target's own, not the user's.
void useOwnHome() {
  static const fuzzing::OwnFolder home("browser");
  static const bool installed = (platform::AppFolders::setHome(home.path()), true);
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  useOwnHome();
  auto& cookies = platform::CookieStore::shared();
  fuzzing::FuzzInput input(data, size);
  {
    tandor::UIRemoteViewBrowser face({0, 0, 1024, 768});
    while (!input.empty()) face.commandReceivedFromServer(face, tandor::ServerCommand::match(input.text()));
  }
  platform::RunLoop::main().poll();
  auto kept = cookies.cookies();
  if (!cookies.flush()) std::abort();
  platform::CookieStore reread(platform::AppFolders::library() / "Cookies.plist");
  if (reread.cookies().size() != kept.size()) std::abort();
  cookies.deleteAllCookies();
  return 0;
}
