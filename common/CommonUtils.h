#pragma once
// Class-level helpers shared by every subsystem: who the device is, what the remote session is
// tuned to (streaming quality and decoder buffering from the bandwidth profile), key names,
// cookies and analytics events; file names, MIME types, download names, playlist expansion,
// file hashes, printing and payload encryption.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/MimeTypes.h"
#include "common/PayloadEncryption.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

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

// The resource holding the certificate whose public key wraps payload-encryption keys.
inline constexpr const char* kEncryptionCertificateName = "encryption_certificate";
inline constexpr const char* kEncryptionCertificateType = "der";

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
  // The same for a device known to be on a mobile network (`cellular`) or not.
  static int bandwidthSetting(bool cellular);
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

  // --- Files, names, playlists and printing ---

  // Base64 (RFC 4648). Decoding skips blanks and line ends; bad input gives nullopt.
  static std::optional<platform::Data> decodeBase64WithString(std::string_view text);
  static std::string base64EncodedString(const platform::Data& data);

  // "data:image" addresses: the test, and the picture after "base64," (nullopt when absent,
  // empty or not base64).
  static bool isImageTextType(std::string_view address);
  static std::optional<platform::Data> imageTextFile(std::string_view address);

  static bool isFileHidden(std::string_view name);
  static std::string getMimeType(std::string_view name);
  static bool isOpenDocumentFormat(std::string_view name);
  static bool isPDFFormat(std::string_view name);
  static bool isWordFormat(std::string_view name);
  static bool isSpreadsheetFormat(std::string_view name);
  // The export formats of the name's document group, or nullopt.
  static std::optional<std::vector<std::string>> isDocumentFormat(std::string_view name);
  static bool isImageExtension(std::string_view nameOrAddress);
  static std::string formattedSize(float bytes);
  static std::string previewFilename(std::string_view mediaName);
  static std::span<const mime::MimeTypeEntry> getContentExtension();
  static std::optional<std::string> getFileExtension(std::string_view name);
  static std::string newDocsFolder() { return "/.quilmnewdocs"; }

  // A safe file name for a download (may ask the server with a synchronous HEAD request).
  static std::optional<std::string> downloadFilename(std::string_view address);
  // The segment addresses of an m3u8 playlist (synchronous GET requests), or nullopt.
  static std::optional<std::vector<std::string>> m3u8FileParser(const std::string& playlistAddress);
  // Base64 of the file's MD5 digest and its size; empty for an empty or missing file.
  static std::string MD5HashFileWithFileSize(const std::filesystem::path& path);

  // Shows the print options for a data item, or else for a view; nothing without either, or
  // without printing support.
  static void printPageViewToPrintDataToPrintMenuParentViewMenuCoord(const std::string& jobName,
                                                                     const std::shared_ptr<platform::View>& view,
                                                                     const std::optional<platform::Data>& data,
                                                                     const std::shared_ptr<platform::View>& parentView,
                                                                     platform::Rect coord);

  // Payload encryption with the certificate resource; an error (no abort) when it is missing.
  static EncryptionSetup setupEncryptionReturningWrappedKeyAndCipher();
  // The payload in encrypted blocks and the wrapped key, or nullopt when the set-up failed.
  static std::optional<platform::Data> encryptDataReturningWrappedKey(const platform::Data& data,
                                                                      std::string& wrappedKey);
};

}  // namespace tandor
