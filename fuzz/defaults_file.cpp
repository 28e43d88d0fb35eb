// The defaults file: any bytes read as a file of settings, or as none.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto file =
      std::filesystem::temp_directory_path() / ("fuzz-defaults-" + std::to_string(getpid()) + ".plist");
  if (!platform::writeFileAtomically(file, platform::Data(data, data + size))) std::abort();
  platform::UserDefaults defaults(file);
  (void)defaults.objectForKey("key");
  (void)defaults.stringForKey("key");
  (void)defaults.integerForKey("key");
  return 0;
}
