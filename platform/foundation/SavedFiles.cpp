/*
 * Decides what becomes of a saved file that is read badly, and names the copies kept beside it.
 * Reads start in readSavedFile, which answers a missing file or a stopped read silently, moves an
 * oversized file away and has an unreadable one kept unwritten; readSavedPropertyList adds
 * decoding and the caller's own test. Moving and copying both take their target from asideName,
 * and savedFileBeside parses those names back, so the stamp's format must stay the same in both
 * places.
 */
#include "platform/foundation/SavedFiles.h"

#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace platform {
namespace {
std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

constexpr std::string_view corruptMark = ".corrupt-";

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "20261213-025650" or "20261213-025650-N".
bool isSetAsideStamp(std::string_view stamp) {
  // The size test comes first because it keeps stamp[8] and both substr calls in range: eight
  // digits, a dash at index 8 and six digits from index 9 make 15 characters.
  if (stamp.size() < 15 || stamp[8] != '-' || !allDigits(stamp.substr(0, 8)) || !allDigits(stamp.substr(9, 6))) {
    return false;
  }
  // With a counter, "20261213-025650-2" has its second dash at index 15 and "2" from 16; a dash
  // with nothing after it fails, since allDigits refuses empty text.
  return stamp.size() == 15 || (stamp[15] == '-' && allDigits(stamp.substr(16)));
}

std::filesystem::path asideName(const std::filesystem::path& file) {
  auto aside = file;
  aside += std::string(corruptMark) + utcStamp();
  std::error_code ec;
  // Two copies set aside within one second keep apart: "-2", "-3", ...
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    // Built again from `file`, so that counters replace each other instead of piling up as "-2-3".
    aside = file;
    aside += std::string(corruptMark) + utcStamp() + "-" + std::to_string(n);
  }
  return aside;
}

// `what` names the file and why it goes ("the corrupt file F").
std::filesystem::path setAside(const std::filesystem::path& file, const std::string& what) {
  auto aside = asideName(file);
  std::error_code ec;
  // On POSIX a rename replaces an existing target, so an earlier copy survives only because
  // asideName looked for a free name.
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    logError("cannot set aside " + what + " (" + ec.message() + ")");
    return {};
  }
  logWarning(what + " was set aside as " + aside.filename().string() + "; going on without it");
  return aside;
}
}  // namespace

std::optional<Data> readSavedFile(const std::filesystem::path& file, const std::function<bool()>& keepGoing) {
  removeUnfinishedWritesOf(file);
  std::error_code error;
  auto bytes = readFile(file, error, kLargestSavedFile, keepGoing);
  if (bytes || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
      error == std::errc::operation_canceled) {
    return bytes;
  }
  if (error == std::errc::file_too_large) {
    setAside(file, "the saved file " + file.string() + ", larger than any the program saves (" +
                       std::to_string(kLargestSavedFile >> 20) + " MB),");
  } else if (keepUnwritten(file)) {
    logError("cannot read " + file.string() + " (" + error.message() +
             "): going on without it, and it will not be saved over in this run");
  }
  return std::nullopt;
}

std::optional<std::string> savedFileBeside(const std::string& name) {
  if (isUnfinishedWriteName(name)) return name.substr(0, name.rfind(".tmp-"));
  auto at = name.rfind(corruptMark);
  // The last mark counts, so a copy of a copy belongs to the copy it was made from. A name that
  // begins with the mark has no saved file before it and is refused.
  if (at != std::string::npos && at > 0 && isSetAsideStamp(std::string_view(name).substr(at + corruptMark.size()))) {
    return name.substr(0, at);
  }
  return std::nullopt;
}

bool isBesideSavedFile(const std::string& name) { return savedFileBeside(name).has_value(); }

std::filesystem::path setAsideCorruptFile(const std::filesystem::path& file) {
  return setAside(file, "the corrupt file " + file.string());
}

std::filesystem::path keepCopyOfPartlyRead(const std::filesystem::path& file, const std::string& notRead) {
  auto aside = asideName(file);
  std::error_code ec;
  // Without options copy_file fails when the target exists, so it never overwrites an earlier
  // copy.
  std::filesystem::copy_file(file, aside, ec);
  if (ec) {
    logError(file.string() + " held " + notRead + " that could not be read, and no copy of it could be kept (" +
             ec.message() + "); going on with the rest");
    return {};
  }
  std::filesystem::permissions(aside, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  logWarning(file.string() + " held " + notRead + " that could not be read: a copy was kept as " +
             aside.filename().string() + "; going on with the rest");
  return aside;
}

std::optional<Value> readSavedPropertyList(const std::filesystem::path& file,
                                           const std::function<bool(const Value&)>& accepts) {
  auto bytes = readSavedFile(file);
  if (!bytes) return std::nullopt;
  auto value = Value::fromPlist(*bytes);
  // `accepts` sees only a value that decoded; a refused root is set aside just like undecodable
  // bytes.
  if (!value || (accepts && !accepts(*value))) {
    setAsideCorruptFile(file);
    return std::nullopt;
  }
  return value;
}

}  // namespace platform
