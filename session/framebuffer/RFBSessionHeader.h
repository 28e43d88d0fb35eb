#pragma once
// The framebuffer engine's session header: "GET \n", twelve "name:value" lines taken from the
// session profile ("(null)" for a missing value), then an empty line. It travels as ASCII: a
// value's characters outside printable ASCII are sent as "?".
#include <string>

#include "platform/foundation/Value.h"

namespace tandor {

class RFBSessionHeader {
 public:
  RFBSessionHeader() = delete;
  // `movieProfile` as RFBConnection::getMovieProfile(); `model` the hardware model string.
  static std::string build(const platform::Dictionary& reply, const std::string& movieProfile,
                           const std::string& model);
};

}  // namespace tandor
