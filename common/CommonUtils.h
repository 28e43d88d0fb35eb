#pragma once
// Class-level helpers shared by every subsystem: who the device is, what the remote session is
// tuned to (streaming quality and decoder buffering from the bandwidth profile), key names,
// cookies and analytics events.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace tandor {

// User-defaults keys read or written here.
inline constexpr const char* kDeviceIdKey = "qm_unique_device_id";
inline constexpr const char* kInstallationIdKey = "qm_unique_id";
inline constexpr const char* QuilmWifiStreamingQuality = "QuilmWifiStreamingQuality";
inline constexpr const char* QuilmMobileStreamingQuality = "QuilmMobileStreamingQuality";
inline constexpr const char* QuilmBWProf = "QuilmBWProf";
inline constexpr const char* QuilmVideoMode = "QuilmVideoMode";
inline constexpr const char* QuilmSchoolSiteID = "QuilmSchoolSiteID";

// Parameter names of the bandwidth profile, in field order.
inline constexpr const char* kBandwidthProfile = "bandwidthprofile";
inline constexpr const char* kMovieBufferInSec = "MOVIE_BUFFER_IN_SEC";
inline constexpr const char* kAudioBufferSizeInSecs = "AUDIO_BUFFER_SIZE_IN_SECS";
inline constexpr const char* kMinFrameBuffer = "MIN_FRAME_BUFFER";
inline constexpr const char* kAdjustmentRate = "ADJUSTMENT_RATE";
inline constexpr const char* kInteractionModeTimeout = "INTERACTION_MODE_TIMEOUT";
inline constexpr const char* kPlayerToleranceInSecs = "PLAYER_TOLERANCE_IN_SECS";

// The video mode in which the decoder keeps one frame fewer.
inline constexpr int kVideoModeGame = 1;

class CommonUtils {
 public:
  CommonUtils() = delete;

  // The local time zone's offset from GMT in whole hours, truncated toward zero.
  static int getDeviceGMTOffset();
  // A new UUID: 36 characters, upper-case hexadecimal in groups 8-4-4-4-12.
  static std::string generateUUID();
  // The hardware address of interface "en0" as 12 upper-case hex digits, or nullopt.
  static std::optional<std::string> getMacAddress();
  // "102-" and a UUID generated once and kept in user defaults.
  static std::string getDeviceIdInternal();
  static std::string getDeviceId() { return getDeviceIdInternal(); }
  static std::string getInstallationId();
  // Display name, "iPad" or "iPhone", and "v" with the build version.
  static std::string trackProductName();

  // The streaming-quality index for the current connection (0 when unset).
  static int bandwidthSetting();
  // One field of the current bandwidth-profile entry as text, or nullopt when absent or invalid.
  static std::optional<std::string> movieDecoderParameters(const std::string& name);

  static std::string stringToHex(const std::string& text);
  static const std::map<std::string, std::string>& getASCIIDict();
  static std::uint32_t getKeyValue(const std::string& key);

  static std::optional<std::string> getUserCountry();
  static void setCookiePropertiesValueDomainTimeInterval(const std::string& name, const std::string& value,
                                                         const std::string& domain, std::int32_t lifetimeSeconds);
  static std::optional<std::string> getSchoolSiteID();
  static void analyticsTrackEventActionEventLabelEventValue(const std::string& screenName, const std::string& action,
                                                           const std::string& label,
                                                           const std::optional<platform::Value>& value);
};

}  // namespace tandor
