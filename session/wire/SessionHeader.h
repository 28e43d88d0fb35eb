#pragma once
// The text block the device sends first on a session connection: "GET \n", 27 "key:value\n"
// lines in a fixed order, then an empty line. Values come from the session profile (the web
// service's reply) and from the current settings. The network test's header has the same form
// and its first 16 lines.
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace tandor {

class SessionHeader {
 public:
  SessionHeader() = delete;

  using Lines = std::vector<std::pair<const char*, std::string>>;
  // The values of the lines that open every header, in their order.
  struct Identity {
    std::string appId, movieProfile, userId, r, t, key, nl, deviceType;
  };

  // "GET <path>\n", each line as "key:value\n" with its value in printable ASCII, then "\n".
  static std::string format(const std::string& path, const Lines& lines);
  // The 16 opening lines: the identity's values among the fixed ones.
  static Lines identityLines(const Identity& identity);

  // The whole header, ASCII. A reply key that is missing is written as "(null)"; characters
  // outside printable ASCII in any value are written as "?", so that a value can neither break
  // the line structure nor carry bytes that the header has no encoding for.
  static std::string build(const platform::Dictionary& profile, const std::string& serverSessionId = "");

  // A profile value as header text: strings as they are, numbers in decimal, other JSON values
  // as JSON, "(null)" when missing.
  static std::string replyValue(const platform::Dictionary& profile, const std::string& key);
  // Printable ASCII kept; each other character (a control byte, or one UTF-8 sequence) is "?".
  static std::string printableAscii(const std::string& text);

  // "q<mode>-<bandwidth>-iphone": the video mode setting (3 sent as 0) and the bandwidth setting.
  static std::string movieProfile();
};

}  // namespace tandor
