/*
 * Builds each command as a two-letter code directly followed by its arguments. Arguments are
 * inserted unchanged, and no terminator is added, because ClientMessage::command sends the byte
 * length along with the text. The functions share no state; the caller decides when a command is
 * sent.
 */
#include "session/wire/DeviceCommand.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Text.h"

namespace tandor {
namespace {

namespace text = platform::text;

constexpr double kKineticRate = 60.0;
constexpr double kKineticDecay = 1.03;

// The semicolon that closes a cookie field is part of the returned text, so callers add none.
const char* truth(bool value) { return value ? "true;" : "false;"; }

long long wholeSeconds(const std::optional<double>& date) {
  // A missing date, NaN and the infinities all give 0, the value for a cookie without an expiry.
  if (!date || !std::isfinite(*date)) return 0;
  // Dates beyond the 64-bit range saturate instead of reaching an undefined conversion.
  constexpr double limit = 9.2e18;
  // The conversion drops the fraction: 1700000000.9 becomes 1700000000. The limit lies just below
  // 2^63, so the clamped value fits in a long long.
  return static_cast<long long>(std::clamp(*date, -limit, limit));
}

}  // namespace

std::string DeviceCommand::movieProfile(const std::string& profile) { return "mp" + profile; }
std::string DeviceCommand::enterBackground() { return "rc"; }
std::string DeviceCommand::clipboard(const std::string& text) { return "cb" + text; }
std::string DeviceCommand::gotoLocation(const std::string& url) { return "go" + url; }
std::string DeviceCommand::newTab(const std::string& tabId) { return "nt" + tabId; }
std::string DeviceCommand::activateTab(const std::string& tabId) { return "at" + tabId; }
std::string DeviceCommand::closeTab(const std::string& tabId) { return "ct" + tabId; }
std::string DeviceCommand::reload() { return "rl"; }
std::string DeviceCommand::stopLoading() { return "st"; }
std::string DeviceCommand::pageReady() { return "pk"; }

std::string DeviceCommand::cookie(const platform::Cookie& cookie) {
  std::string line = "sc";
  line += "host=" + cookie.domain + ";";
  line += "path=" + cookie.path + ";";
  line += "name=" + cookie.name + ";";
  line += "value=" + cookie.value + ";";
  line += std::string("issecure=") + truth(cookie.secure);
  line += std::string("httponly=") + truth(cookie.httpOnly);
  line += std::string("issession=") + truth(cookie.isSessionOnly());
  // The last field ends without a semicolon; a cookie without an expiry date ends in "expiry=0".
  line += text::format("expiry=%lld", wholeSeconds(cookie.expiresDate));
  return line;
}

std::string DeviceCommand::kineticScroll(double velocityX, double velocityY) {
  // %f writes six decimals: velocities 1.5 and -2 give "ks1.500000,-2.000000,60.000000,1.030000".
  return text::format("ks%f,%f,%f,%f", velocityX, velocityY, kKineticRate, kKineticDecay);
}

std::string DeviceCommand::scrollBy(int dx, int dy) { return text::format("sb%d,%d", dx, dy); }

std::string DeviceCommand::zoom(double factor) { return text::format("zm%f", factor); }

// The id is text here, whereas ClientMessage::proxyData takes it as a 32-bit number.
std::string DeviceCommand::relayConnected(const std::string& connectionId, const std::string& address, int port) {
  return "xc" + connectionId + ";" + address + ";" + std::to_string(port);
}

std::string DeviceCommand::relayFailed(const std::string& connectionId) { return "xf" + connectionId; }
std::string DeviceCommand::relayClosed(const std::string& connectionId) { return "xt" + connectionId; }

}  // namespace tandor
