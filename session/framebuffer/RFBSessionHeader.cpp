/*
 * Builds the text that opens a session: fixed options and values looked up in the reply go into
 * one ordered table, which build() joins into lines after filtering each value to printable ASCII.
 */
#include "session/framebuffer/RFBSessionHeader.h"

#include <utility>

#include "session/wire/SessionHeader.h"

namespace tandor {

std::string RFBSessionHeader::build(const platform::Dictionary& reply, const std::string& movieProfile,
                                    const std::string& model) {
  auto value = [&reply](const char* key) { return SessionHeader::replyValue(reply, key); };
  // The array fixes the order of the lines. A line's name can differ from its key in the reply:
  // "userid" is read from "u" and "key" from "s".
  const std::pair<const char*, std::string> lines[] = {
      {"appid", value("appid")}, {"movieprofile", movieProfile},
      {"timecap", "7500"},       {"interleave", "true"},
      {"movie", "true"},         {"sound", "true"},
      {"userid", value("u")},    {"r", value("r")},
      {"t", value("t")},         {"key", value("s")},
      {"nl", value("nl")},       {"dt", model},
  };
  std::string header = "GET \n";
  for (const auto& [name, text] : lines) header += std::string(name) + ":" + SessionHeader::printableAscii(text) + "\n";
  return header + "\n";
}

}  // namespace tandor
