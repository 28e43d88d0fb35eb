/*
 * Works on file names purely as text, without touching the disk: it splits off extensions,
 * recognises names to hide, builds preview names, prints sizes and turns foreign titles into one
 * folder entry.
 */
#include "common/FileNames.h"

#include "platform/foundation/Text.h"

namespace tandor::filenames {
namespace text = platform::text;

std::optional<std::string> extension(std::string_view name) {
  auto dot = name.rfind('.');
  // "notes." has no extension, while ".profile" has the extension "profile".
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

bool isHidden(std::string_view name) {
  return text::startsWith(name, ".") || text::endsWith(name, ".qmpreview.jpg") ||
         text::endsWith(name, ".previewfailed") || text::endsWith(name, ".plist") || name == "admob_app_open";
}

std::string previewName(std::string_view mediaName) { return std::string(mediaName) + ".qmpreview.jpg"; }

std::string formattedSize(float bytes) {
  // Each limit belongs to the next unit: 1023 stays in bytes, 1024 prints as 1.0 Kb and 1536 as
  // 1.5 Kb, padded on the left to eight places.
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
  // With the slashes gone, only these names could still mean something other than an entry of the
  // folder.
  if (name.empty() || name == ".") return "_";
  if (name == "..") return "__";
  return name;
}

}  // namespace tandor::filenames
