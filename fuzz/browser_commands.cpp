// The server's browser commands through the session's browser face: a run of commands (each one
// text field of the input) changes the page state, tabs and cookies; whatever cookies they
// store, the cookie file written afterwards reads back with all of them.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "session/UIRemoteViewBrowser.h"

namespace fs = std::filesystem;

// The face's views measure text through Pango, whose font configuration keeps its caches for the
// life of the process: that memory is still held at exit by design and is no finding.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const fs::path& home() {
  static const fs::path path = [] {
    auto folder = fs::temp_directory_path() / ("fuzz-browser-" + std::to_string(getpid()));
    fs::create_directories(folder);
    platform::AppFolders::setHome(folder);
    std::atexit([] { std::error_code ec; fs::remove_all(home(), ec); });
    return folder;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  home();
  auto& cookies = platform::CookieStore::shared();
  fuzzing::FuzzInput input(data, size);
  {
    tandor::UIRemoteViewBrowser face({0, 0, 1024, 768});
    while (!input.empty()) face.commandReceivedFromServer(face, input.text());
  }
  platform::RunLoop::main().poll();
  auto kept = cookies.cookies();
  if (!cookies.flush()) std::abort();
  platform::CookieStore reread(platform::AppFolders::library() / "Cookies.plist");
  if (reread.cookies().size() != kept.size()) std::abort();
  cookies.deleteAllCookies();
  return 0;
}
