/*
 * Writes a publisher's settings to a keyed archive and reads them back, which works only while
 * both methods use the same four keys.
 */
#include "browser/sitelists/PublisherObject.h"

namespace tandor {

// A text missing from the archive becomes empty instead of making the decoding fail.
std::shared_ptr<PublisherObject> PublisherObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  return std::make_shared<PublisherObject>(
      coder.decodeString("purl").value_or(""), coder.decodeString("ptrack").value_or(""),
      static_cast<std::int32_t>(coder.decodeInteger("pnav")), coder.decodeString("pauto").value_or(""));
}

void PublisherObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue("purl", platform::Value(urlString_));
  coder.encodeValue("ptrack", platform::Value(trackingID_));
  coder.encodeValue("pauto", platform::Value(autoFlashMode_));
  coder.encodeValue("pnav", platform::Value(static_cast<int>(navigationMode_)));
}

}  // namespace tandor
