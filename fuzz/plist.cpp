// Property lists, binary and XML, and the keyed archives kept in them: whatever reads is
// written back in both formats and reads again.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Value.h"

using platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = Value::fromPlist(platform::Data(data, data + size));
  if (!value) return 0;
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    if (!Value::fromPlist(value->toPlist(format))) std::abort();
  }
  platform::KeyedUnarchiver coder(*value);
  (void)coder.className();
  (void)coder.decodeString("name");
  (void)coder.decodeInteger("count");
  return 0;
}
