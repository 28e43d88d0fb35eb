/*
 * Writes a location to a keyed archive and reads it back; the history index is not archived, so a
 * decoded location has -1.
 */
#include "browser/tabs/WebLocationObject.h"

namespace tandor {

std::shared_ptr<WebLocationObject> WebLocationObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  // A missing address or title becomes empty text.
  return std::make_shared<WebLocationObject>(coder.decodeString(kUrlField).value_or(""),
                                             coder.decodeString(kTitleField).value_or(""),
                                             static_cast<int>(coder.decodeInteger(kFrequencyField)));
}

void WebLocationObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue(kUrlField, weburl_);
  coder.encodeValue(kTitleField, webtitle_);
  coder.encodeValue(kFrequencyField, frequency_);
}

}  // namespace tandor
