// The cookie file: the store reads any bytes as its file, and what it keeps it writes back so
// that the next start reads the same cookies.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/Files.h"
#include "platform/net/CookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto file =
      std::filesystem::temp_directory_path() / ("fuzz-cookies-" + std::to_string(getpid()) + ".plist");
  if (!platform::writeFileAtomically(file, platform::Data(data, data + size))) std::abort();
  std::vector<platform::Cookie> kept;
  {
    platform::CookieStore store(file);
    kept = store.cookies();
    store.deleteAllCookies();
    for (const auto& c : kept) store.setCookie(c);
    store.flush();
  }
  platform::CookieStore reread(file);
  if (reread.cookies().size() != kept.size()) std::abort();
  return 0;
}
