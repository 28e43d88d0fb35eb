#include "common/FileNames.h"

#include "platform/foundation/Text.h"

namespace tandor::filenames {
namespace text = platform::text;

std::optional<std::string> extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

bool isAtomicSaveTemporary(std::string_view name) {
  constexpr std::string_view mark = ".tmp-";
  auto at = name.rfind(mark);
  if (at == std::string_view::npos || at == 0) return false;
  auto rest = name.substr(at + mark.size());
  auto dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

bool isHidden(std::string_view name) {
  return text::startsWith(name, ".") || text::endsWith(name, ".qmpreview.jpg") ||
         text::endsWith(name, ".previewfailed") || text::endsWith(name, ".plist") || name == "admob_app_open" ||
         isAtomicSaveTemporary(name);
}

std::string previewName(std::string_view mediaName) { return std::string(mediaName) + ".qmpreview.jpg"; }

std::string formattedSize(float bytes) {
  if (bytes < 1024.0f) return text::format("%8.0f bytes", static_cast<double>(bytes));
  if (bytes < 1048576.0f) return text::format("%8.1f Kb", static_cast<double>(bytes / 1024.0f));
  if (bytes < 1073741824.0f) return text::format("%8.1f Mb", static_cast<double>(bytes / 1048576.0f));
  return text::format("%8.1f Gb", static_cast<double>(bytes / 1073741824.0f));
}

}  // namespace tandor::filenames

namespace tandor::filenames {

std::string safeFileName(std::string_view title) {
  std::string name(title);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == ".") return "_";
  if (name == "..") return "__";
  return name;
}

}  // namespace tandor::filenames
