/*
 * Composes the session header from the profile, the user defaults, the network status and the
 * device model. build() collects the values, lets identityLines() lay out the opening lines,
 * appends the lines that depend on settings and passes the list to format(), which filters each
 * value through printableAscii(). The functions keep nothing between calls, so each header
 * reflects the settings at the moment it is built.
 */
#include "session/wire/SessionHeader.h"

#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Device.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {
namespace {

using platform::UserDefaults;

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string SessionHeader::replyValue(const platform::Dictionary& profile, const std::string& key) {
  auto found = profile.find(key);
  if (found == profile.end()) return "(null)";
  const platform::Value& value = found->second;
  // stringValue() is dereferenced without a test, so this condition must list only types that have
  // a string form; the rest go through toJSON().
  if (value.isString() || value.isInteger() || value.isReal()) return *value.stringValue();
  return value.toJSON();
}

std::string SessionHeader::printableAscii(const std::string& text) {
  std::string out;
  // Each input byte adds at most one character, so the output never outgrows this.
  out.reserve(text.size());
  for (unsigned char c : text) {
    // "é" arrives as C3 A9: C3 is a lead byte and writes "?", A9 is a continuation byte and writes
    // nothing. A line feed (0A) fails the range test and also becomes "?".
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {  // UTF-8 continuation bytes belong to the "?" already written
      out.push_back('?');
    }
  }
  return out;
}

std::string SessionHeader::movieProfile() {
  auto mode = UserDefaults::standard().integerForKey(QuilmVideoMode);
  // A stored mode of 3 with a bandwidth setting of 2 gives "q0-2-iphone".
  if (mode == 3) mode = 0;
  return platform::text::format("q%i-%i-%s", static_cast<int>(mode), CommonUtils::bandwidthSetting(), "iphone");
}

std::string SessionHeader::build(const platform::Dictionary& profile, const std::string& serverSessionId) {
  auto& defaults = UserDefaults::standard();
  // Whether a value is stored matters apart from its number: "proxy" is true only for a stored 0
  // and "si" only for 2, so a stored 1 leaves both false.
  bool directAccessSet = defaults.objectForKey(QuilmDirectAccess).has_value();
  auto directAccess = defaults.integerForKey(QuilmDirectAccess);
  bool cellular = platform::Reachability::currentStatus() == platform::NetworkStatus::ReachableViaWWAN;
  std::string engine = defaults.objectForKey(QuilmFlashEngineV2)
                           ? std::to_string(defaults.integerForKey(QuilmFlashEngineV2))
                           : std::string("3");
  auto timezone = defaults.stringForKey(QuilmTimezone);
  // A stored "GMT+2" is sent as "Etc/GMT+2"; with no setting, or "Default", the line is still sent
  // with an empty value.
  std::string tz = (timezone && *timezone != "Default") ? "Etc/" + *timezone : std::string();

  // The values are matched to Identity's fields by position alone, so their order must follow the
  // struct: the reply's "u" lands in userId and its "s" in key.
  Lines lines = identityLines({replyValue(profile, "appid"), movieProfile(), replyValue(profile, "u"),
                               replyValue(profile, "r"), replyValue(profile, "t"), replyValue(profile, "s"),
                               replyValue(profile, "nl"), platform::Device::model()});
  lines.insert(lines.end(), {
                                {"proxy", flag(directAccessSet && directAccess == 0)},
                                {"silence", "true"},
                                {"connection", cellular ? "mobile" : "wifi"},
                                {"ev", engine},
                                {"ft", ""},
                                {"fsid", CommonUtils::getSchoolSiteID().value_or("")},
                                {"tz", tz},
                                {"si", flag(directAccess == 2)},
                                {"lang", platform::localized("lang")},
                                {"su", "false"},
                                {"ssid", serverSessionId},
                            });
  return format("", lines);
}

SessionHeader::Lines SessionHeader::identityLines(const Identity& identity) {
  return {
      {"appid", identity.appId},   {"movieprofile", identity.movieProfile},
      {"timecap", "7500"},         {"dropboxappid", "1"},
      {"unicode", "true"},         {"interleave", "true"},
      {"movie", "true"},           {"sound", "true"},
      {"fileidkey", ""},           {"fileid", ""},
      {"userid", identity.userId}, {"r", identity.r},
      {"t", identity.t},           {"key", identity.key},
      {"nl", identity.nl},         {"dt", identity.deviceType},
  };
}

std::string SessionHeader::format(const std::string& path, const Lines& lines) {
  std::string header = "GET " + path + "\n";
  for (const auto& [key, value] : lines) {
    header += key;
    header += ':';
    // Only the value is filtered; the path and the keys go out unchanged and must already be plain
    // ASCII without line breaks.
    header += printableAscii(value);
    header += '\n';
  }
  header += '\n';
  return header;
}

}  // namespace tandor
