/*
 * Gathers class-level helpers that keep no state of their own: what lasts lies in user defaults,
 * where the two identifiers are generated on first use and read back afterwards. The streaming
 * quality stored for the current network picks one entry of the stored bandwidth profile, and
 * decoder parameters are read from that entry field by field. Most file-name, download, playlist
 * and hash helpers hand straight over to their own modules. Encrypting a payload first sets up a
 * cipher with its wrapped key, then packs and encrypts the data.
 */
#include "common/CommonUtils.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/DocumentFormats.h"
#include "common/DownloadFilename.h"
#include "common/FileHash.h"
#include "common/FileNames.h"
#include "common/PlaylistExpander.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"
#include "platform/services/Analytics.h"
#include "platform/services/PrintService.h"
#include "platform/ui/Device.h"

namespace tandor {

using platform::UserDefaults;
namespace text = platform::text;

int CommonUtils::getDeviceGMTOffset() {
  // localtime_r, unlike localtime, need not load the time zone itself, hence the tzset call before
  // it.
  std::time_t now = static_cast<std::time_t>(platform::Clock::wallSeconds());
  ::tzset();
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of GMT: 19800 (+5:30) gives 5, and -12600 (-3:30) gives -3.
  return static_cast<int>(static_cast<double>(local.tm_gmtoff) / 3600.0);
}

std::string CommonUtils::generateUUID() {
  // All 122 random bits straight from the system's random source: no seed to guess, and no
  // generator state that a forked process would share.
  std::array<std::uint8_t, 16> bytes;
  // getrandom may return fewer bytes than asked for or be interrupted by a signal, so each round
  // asks only for the rest and EINTR simply tries again.
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0)
      filled += static_cast<size_t>(n);
    else if (errno != EINTR)
      std::abort();  // no random source at all: no identifier is safe
  }
  // Only the high four bits are replaced: 0xAB becomes 0x4B.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
  // Only the top two bits are replaced: 0xFF becomes 0xBF, so this byte's first digit is 8, 9, A
  // or B.
  bytes[8] = (bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += text::format("%02X", bytes[i]);
  }
  return out;
}

std::optional<std::string> CommonUtils::getMacAddress() {
  static constexpr const char* interfaceName = "en0";
  if (::if_nametoindex(interfaceName) == 0) {
    std::printf("Error: if_nametoindex error\n");
    return std::nullopt;
  }
  // The datagram socket serves only as a handle for the ioctl; nothing is sent through it.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  // The request is zeroed and at most IFNAMSIZ - 1 characters are copied, so the name stays
  // terminated.
  std::strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
  bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFHWADDR, &request) == 0;
  // Closed before the result is looked at, so the failure return below leaks no descriptor.
  if (fd >= 0) ::close(fd);
  if (!ok) {
    std::printf("Error: sysctl, take 2\n");
    return std::nullopt;
  }
  // sa_data is plain char, which may be signed: read that way, a byte 0xF0 would be sign-extended
  // and print as fffffff0 instead of f0.
  auto* a = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
  return text::toUpper(text::format("%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]));
}

std::string CommonUtils::getDeviceIdInternal() {
  // There is no advertising identifier here: the generated identifier kept in defaults serves.
  auto& defaults = UserDefaults::standard();
  auto uuid = defaults.stringForKey(kDeviceIdKey);
  // Defaults hold the bare UUID; the "102-" prefix is added on each return and must not be stored,
  // or it would appear twice.
  if (!uuid) {
    uuid = generateUUID();
    defaults.setString(kDeviceIdKey, *uuid);
  }
  return text::format("%i-%s", 102, uuid->c_str());
}

std::string CommonUtils::getInstallationId() {
  auto& defaults = UserDefaults::standard();
  auto uuid = defaults.stringForKey(kInstallationIdKey);
  if (!uuid) {
    uuid = generateUUID();
    defaults.setString(kInstallationIdKey, *uuid);
    defaults.synchronize();
  }
  return *uuid;
}

std::string CommonUtils::trackProductName() {
  return platform::Bundle::infoString("CFBundleDisplayName") + " " + (platform::Device::isPad() ? "iPad" : "iPhone") +
         " v" + platform::Bundle::infoString("CFBundleVersion");
}

int CommonUtils::bandwidthSetting() {
  // Every status other than ReachableViaWWAN, being offline included, uses the Wi-Fi setting.
  return bandwidthSetting(platform::Reachability::currentStatus() == platform::NetworkStatus::ReachableViaWWAN);
}

int CommonUtils::bandwidthSetting(bool cellular) {
  auto stored =
      UserDefaults::standard().stringForKey(cellular ? QuilmMobileStreamingQuality : QuilmWifiStreamingQuality);
  return stored ? text::intValue(*stored) : 0;
}

namespace {
// Whether a number field's 32-bit value lies inside its accepted range.
using RangeCheck = bool (*)(float);
struct ProfileField {
  const char* name;
  RangeCheck accepts;  // nullptr: returned as it stands
};

// A row's position is also the index of its field in a profile entry, so reordering or inserting
// rows makes every later name read the wrong field. The bounds are exclusive, except that the
// player tolerance accepts exactly 3.
const ProfileField profileFields[] = {
    {kBandwidthProfile, nullptr},
    {kMovieBufferInSec, [](float v) { return v > 0 && v < 8; }},
    {kAudioBufferSizeInSecs, [](float v) { return v > 0 && v < 8; }},
    {kMinFrameBuffer, nullptr},  // an integer, checked apart
    {kAdjustmentRate, [](float v) { return v > 0 && v < 1; }},
    {kInteractionModeTimeout, [](float v) { return v > 0 && v < 30; }},
    {kPlayerToleranceInSecs, [](float v) { return v > 0 && v <= 3; }},
};
}  // namespace

// Entries are separated by "|" and their fields by ":". With quality 1 and the profile
// "a:2:3|b:4:5", MOVIE_BUFFER_IN_SEC selects the entry "b:4:5" and returns its field 1, "4".
std::optional<std::string> CommonUtils::movieDecoderParameters(const std::string& name) {
  auto& defaults = UserDefaults::standard();
  auto profile = defaults.stringForKey(QuilmBWProf);
  if (!profile) return std::nullopt;
  auto entries = text::split(*profile, "|");
  // The cast turns a negative stored quality into a huge index, so the single test below rejects
  // both ends of the range.
  auto index = static_cast<unsigned>(bandwidthSetting());
  if (index >= entries.size()) return std::nullopt;
  auto fields = text::split(entries[index], ":");

  for (size_t position = 0; position < std::size(profileFields); ++position) {
    const auto& field = profileFields[position];
    if (name != field.name) continue;
    // An entry may stop short; the fields it lacks count as absent.
    if (position >= fields.size()) return std::nullopt;
    const std::string& value = fields[position];
    if (name == kMinFrameBuffer) {
      int frames = text::intValue(value);
      if (frames < 1 || frames > 9) return std::nullopt;
      // The range is checked before the subtraction, so game mode yields 0 to 8: a stored "5"
      // gives "4", and "1" gives "0".
      if (defaults.integerForKey(QuilmVideoMode) == kVideoModeGame) return text::format("%i", frames - 1);
      return value;
    }
    // The number is parsed only for the check; the caller gets the stored text unchanged.
    if (field.accepts && !field.accepts(text::floatValue(value))) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::string CommonUtils::stringToHex(const std::string& s) {
  std::string out;
  // Two digits is a minimum width: "A" gives 41 but the euro sign gives 20ac. Units are not
  // separated, so the output cannot always be split back into characters.
  for (char16_t unit : text::utf8ToUtf16(s)) out += text::format("%02x", static_cast<unsigned>(unit));
  return out;
}

const std::map<std::string, std::string>& CommonUtils::getASCIIDict() {
  static const std::map<std::string, std::string> table{
      {"left", "0xff51"}, {"up", "0xff52"},        {"right", "0xff53"}, {"down", "0xff54"}, {"space", "0x20"},
      {"tab", "0xff09"},  {"backspace", "0xff08"}, {"pgup", "0x21"},    {"pgdn", "0x22"},
  };
  return table;
}

std::uint32_t CommonUtils::getKeyValue(const std::string& key) {
  auto units = text::utf8ToUtf16(key);
  // A single UTF-16 unit is its own key value: "a" gives 97. Longer text must be a table name in
  // exactly that case, so "left" gives 0xff51 while "Left" gives 0. A character beyond U+FFFF
  // takes two units and therefore also ends in the lookup.
  if (units.size() < 2) return units.empty() ? 0 : units[0];
  const auto& table = getASCIIDict();
  auto it = table.find(key);
  if (it == table.end()) return 0;
  return text::scanHex(it->second).value_or(0);
}

std::optional<std::string> CommonUtils::getUserCountry() { return platform::Locale::countryCode(); }

void CommonUtils::setCookiePropertiesValueDomainTimeInterval(const std::string& name, const std::string& value,
                                                             const std::string& domain, std::int32_t lifetimeSeconds) {
  platform::Cookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.domain = domain;
  cookie.path = "/";
  cookie.version = "0";
  // The expiry is an absolute wall-clock time, so a negative lifetime yields a cookie dated in the
  // past.
  cookie.expiresDate = platform::Clock::wallSeconds() + lifetimeSeconds;
  platform::CookieStore::shared().setCookie(cookie);
}

std::optional<std::string> CommonUtils::getSchoolSiteID() {
  auto stored = UserDefaults::standard().stringForKey(QuilmSchoolSiteID);
  if (!stored) return std::nullopt;
  // CR-LF pairs are removed inside the text too, which trimming alone would not do: "ab\r\ncd"
  // becomes "abcd". A lone line feed in the middle stays.
  return text::trimWhitespaceAndNewlines(text::replaceAll(*stored, "\r\n", ""));
}

void CommonUtils::analyticsTrackEventActionEventLabelEventValue(const std::string& screenName,
                                                                const std::string& action, const std::string& label,
                                                                const std::optional<platform::Value>& value) {
  auto& tracker = platform::Analytics::shared();
  tracker.setScreenName(screenName);
  tracker.sendEvent(trackProductName(), action, label, value);
}

std::optional<platform::Data> CommonUtils::decodeBase64WithString(std::string_view text) {
  return platform::base64::decode(text);
}

std::string CommonUtils::base64EncodedString(const platform::Data& data) { return platform::base64::encode(data); }

bool CommonUtils::isImageTextType(std::string_view address) {
  // The marker counts anywhere in the address, not just at its start.
  return address.find("data:image") != std::string_view::npos;
}

std::optional<platform::Data> CommonUtils::imageTextFile(std::string_view address) {
  static constexpr std::string_view marker = "base64,";
  if (!isImageTextType(address)) return std::nullopt;
  auto start = address.find(marker);
  // An address ending right after the marker has no picture and is refused here. In
  // "data:image/png;base64,AAAA" the marker starts at 15, so the picture text starts at 22, inside
  // the 26 characters.
  if (start == std::string_view::npos || start + marker.size() >= address.size()) return std::nullopt;
  return platform::base64::decode(address.substr(start + marker.size()));
}

bool CommonUtils::isFileHidden(std::string_view name) { return filenames::isHidden(name); }

std::string CommonUtils::getMimeType(std::string_view name) {
  auto extension = filenames::extension(name);
  // A name without an extension has no type of its own.
  if (!extension) return "application/octet-stream";
  return mime::typeForExtension(*extension);
}

bool CommonUtils::isOpenDocumentFormat(std::string_view name) { return documents::isOpenDocumentFormat(name); }
bool CommonUtils::isPDFFormat(std::string_view name) { return documents::isPDFFormat(name); }
bool CommonUtils::isWordFormat(std::string_view name) { return documents::isWordFormat(name); }
bool CommonUtils::isSpreadsheetFormat(std::string_view name) { return documents::isSpreadsheetFormat(name); }

std::optional<std::vector<std::string>> CommonUtils::isDocumentFormat(std::string_view name) {
  return documents::exportFormats(name);
}

bool CommonUtils::isImageExtension(std::string_view nameOrAddress) {
  return documents::isImageExtension(nameOrAddress);
}

std::string CommonUtils::formattedSize(float bytes) { return filenames::formattedSize(bytes); }

std::string CommonUtils::previewFilename(std::string_view mediaName) { return filenames::previewName(mediaName); }

std::span<const mime::MimeTypeEntry> CommonUtils::getContentExtension() { return mime::table(); }

std::optional<std::string> CommonUtils::getFileExtension(std::string_view name) { return filenames::extension(name); }

std::optional<std::string> CommonUtils::downloadFilename(std::string_view address) {
  return downloads::downloadFilename(address);
}

std::optional<std::vector<std::string>> CommonUtils::m3u8FileParser(const std::string& playlistAddress) {
  return PlaylistExpander::expand(playlistAddress);
}

std::string CommonUtils::MD5HashFileWithFileSize(const std::filesystem::path& path) {
  return md5HashWithFileSize(path);
}

void CommonUtils::printPageViewToPrintDataToPrintMenuParentViewMenuCoord(
    const std::string& jobName, const std::shared_ptr<platform::View>& view, const std::optional<platform::Data>& data,
    const std::shared_ptr<platform::View>& parentView, platform::Rect coord) {
  auto& service = platform::PrintService::shared();
  // A view or data is enough; the availability of printing is asked only when there is something
  // to print.
  if ((!view && !data) || !service.isPrintingAvailable()) return;
  platform::PrintJob job;
  job.info = {platform::PrintOutputType::General, jobName, platform::PrintDuplex::LongEdge};
  job.showsPageRange = true;
  // Data wins when both are given, and the view is then ignored.
  if (data) {
    job.printingItem = data;
  } else {
    job.renderedView = view;
    job.startPage = 0;
  }
  // A popover needs a place to point at, so the parent view and rectangle matter only on an iPad;
  // elsewhere they are ignored.
  if (platform::Device::isPad()) {
    job.presentation = platform::PrintPresentation::Popover;
    job.popoverParentView = parentView;
    job.popoverRect = coord;
  } else {
    job.presentation = platform::PrintPresentation::Sheet;
  }
  job.animated = true;
  service.present(std::move(job));
}

EncryptionSetup CommonUtils::setupEncryptionReturningWrappedKeyAndCipher() {
  auto setup = setupPayloadEncryption(
      platform::AppFolders::resourcePath(kEncryptionCertificateName, kEncryptionCertificateType));
  // A failure is logged but still returned, so callers must test the cipher before using it.
  if (!setup.cipher) platform::logError(setup.error);
  return setup;
}

std::optional<platform::Data> CommonUtils::encryptDataReturningWrappedKey(const platform::Data& data,
                                                                          std::string& wrappedKey) {
  auto setup = setupEncryptionReturningWrappedKeyAndCipher();
  if (!setup.cipher) return std::nullopt;
  // The payload is packed before it is encrypted, so a reader has to decrypt first and undo the
  // packing afterwards.
  auto encrypted = setup.cipher->encrypt(packIntoBlocks(data));
  // The caller's string changes only on success. The key belongs to the cipher set up in this
  // call, so it must stay with this payload.
  if (encrypted) wrappedKey = setup.wrappedKey;
  return encrypted;
}

}  // namespace tandor
