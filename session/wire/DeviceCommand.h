#pragma once
// The device's text commands to the rendering server, each built as the exact text that a
// command message carries. Numbers are formatted in the C locale whatever the process locale.
#include <cstdint>
#include <string>

#include "platform/net/CookieStore.h"

namespace tandor {

class DeviceCommand {
 public:
  DeviceCommand() = delete;

  static std::string movieProfile(const std::string& profile);  // "mp" profile
  static std::string enterBackground();                         // "rc"
  static std::string clipboard(const std::string& text);        // "cb" text
  static std::string gotoLocation(const std::string& url);      // "go" url
  static std::string newTab(const std::string& tabId);          // "nt" tabid
  static std::string activateTab(const std::string& tabId);     // "at" tabid
  static std::string closeTab(const std::string& tabId);        // "ct" tabid
  static std::string reload();                                  // "rl"
  static std::string stopLoading();                             // "st"
  // "schost=...;path=...;name=...;value=...;issecure=...;httponly=...;issession=...;expiry=N",
  // the expiry in whole seconds since 1970, 0 for a cookie without one.
  static std::string cookie(const platform::Cookie& cookie);
  static std::string pageReady();  // "pk"
  // "ks%f,%f,%f,%f" with the rate 60 and the decay 1.03.
  static std::string kineticScroll(double velocityX, double velocityY);
  static std::string scrollBy(int dx, int dy);  // "sb%d,%d"
  static std::string zoom(double factor);       // "zm%f"
  // "xc%@;%@;%i": a relayed connection has connected.
  static std::string relayConnected(const std::string& connectionId, const std::string& address, int port);
  static std::string relayFailed(const std::string& connectionId);  // "xf" id
  static std::string relayClosed(const std::string& connectionId);  // "xt" id
};

}  // namespace tandor
