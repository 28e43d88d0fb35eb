// The defaults file: any bytes read as a file of settings, or as none.
#include "fuzz/OwnFolder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::OwnFolder folder("defaults");
  platform::setLogLevel(platform::LogLevel::Off);  // a line for every corrupt input is only noise
  platform::UserDefaults defaults(folder.onlyFile("defaults.plist", {data, size}));
  (void)defaults.objectForKey("key");
  (void)defaults.stringForKey("key");
  (void)defaults.integerForKey("key");
  return 0;
}
