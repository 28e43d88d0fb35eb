#pragma once
// The application bundle: its information dictionary (resources/Info.json) and its English
// string table (resources/Localizable.json). A missing string answers the key itself.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

class Bundle {
 public:
  // "CFBundleDisplayName", "CFBundleName", "CFBundleVersion", "CFBundleShortVersionString".
  static std::string infoString(const std::string& key);
  static std::string localizedString(const std::string& key);
  // A JSON resource's dictionary ("RatingPrompt" for resources/RatingPrompt.json), read once;
  // empty when the file is missing or is not a JSON object.
  static const Dictionary& resourceTable(const std::string& name);
};

inline std::string localized(const std::string& key) { return Bundle::localizedString(key); }

}  // namespace platform
