/*
 * Writes a saved server's six values to a keyed archive and reads them back under the same keys.
 */
#include "cloud/network/RemoteSource.h"

namespace tandor {

void RemoteSource::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue("description", description);
  coder.encodeValue("sourcetype", static_cast<long>(sourceType));
  coder.encodeValue("server", server);
  coder.encodeValue("path", path);
  coder.encodeValue("loginname", loginName);
  coder.encodeValue("password", password);
}

// Each key must match its spelling in encodeWithCoder; a renamed one makes servers already
// archived read back as empty or 0 for that value. The type is written as a long and narrowed to
// 32 bits here.
std::shared_ptr<RemoteSource> RemoteSource::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto source = std::make_shared<RemoteSource>();
  source->description = coder.decodeString("description").value_or("");
  source->sourceType = static_cast<std::int32_t>(coder.decodeInteger("sourcetype"));
  source->server = coder.decodeString("server").value_or("");
  source->path = coder.decodeString("path").value_or("");
  source->loginName = coder.decodeString("loginname").value_or("");
  source->password = coder.decodeString("password").value_or("");
  return source;
}

}  // namespace tandor
