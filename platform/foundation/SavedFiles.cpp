#include "platform/foundation/SavedFiles.h"

#include <cerrno>
#include <ctime>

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
}  // namespace

std::optional<Data> readSavedFile(const std::filesystem::path& file) {
  removeUnfinishedWritesOf(file);
  std::error_code error;
  auto bytes = readFile(file, error);
  if (!bytes && error != std::errc::no_such_file_or_directory) {
    logWarning("cannot read " + file.string() + " (" + error.message() + "): going on without it");
  }
  return bytes;
}

std::filesystem::path setAsideCorruptFile(const std::filesystem::path& file) {
  auto aside = file;
  aside += ".corrupt-" + utcStamp();
  std::error_code ec;
  // Two corrupt copies within one second keep apart: "-2", "-3", ...
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = file;
    aside += ".corrupt-" + utcStamp() + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    logError("cannot set aside the corrupt file " + file.string() + " (" + ec.message() + ")");
    return {};
  }
  logWarning("the corrupt file " + file.string() + " was set aside as " + aside.filename().string() +
             "; going on without it");
  return aside;
}

std::optional<Value> readSavedPropertyList(const std::filesystem::path& file,
                                           const std::function<bool(const Value&)>& accepts) {
  auto bytes = readSavedFile(file);
  if (!bytes) return std::nullopt;
  auto value = Value::fromPlist(*bytes);
  if (!value || (accepts && !accepts(*value))) {
    setAsideCorruptFile(file);
    return std::nullopt;
  }
  return value;
}

}  // namespace platform
