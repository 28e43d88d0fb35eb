#include "browser/tabs/WebLocationObject.h"

namespace tandor {

std::shared_ptr<WebLocationObject> WebLocationObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  return std::make_shared<WebLocationObject>(coder.decodeString("url").value_or(""),
                                             coder.decodeString("title").value_or(""),
                                             static_cast<int>(coder.decodeInteger("frequency")));
}

void WebLocationObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue("url", weburl_);
  coder.encodeValue("title", webtitle_);
  coder.encodeValue("frequency", frequency_);
}

}  // namespace tandor
