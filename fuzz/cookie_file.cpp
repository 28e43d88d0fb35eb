// The cookie file: the store reads any bytes as its file, and what it keeps it writes back so
// that the next start reads the same cookies.
#include <cstdlib>

#include "fuzz/OwnFolder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::OwnFolder folder("cookies");
  platform::setLogLevel(platform::LogLevel::Off);  // a line for every corrupt input is only noise
  const auto file = folder.onlyFile("Cookies.plist", {data, size});
  std::vector<platform::Cookie> kept;
  {
    platform::CookieStore store(file);
    kept = store.cookies();
    store.deleteAllCookies();
    for (const auto& c : kept) store.setCookie(c);
    store.flush();
  }
  // The save the changes scheduled on the main run loop: run, so that nothing is held past the
  // input (memory held past an input makes the fuzzing engine search the heap for leaks).
  platform::RunLoop::main().poll();
  platform::CookieStore reread(file);
  if (reread.cookies().size() != kept.size()) std::abort();
  return 0;
}
