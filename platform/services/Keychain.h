#pragma once
// Named secret items (sign-in tokens of the cloud accounts) kept in one private file of the
// application's library folder: mode 0600, rewritten atomically on every change, read afresh on
// every look-up so that a changed home folder is followed. A file that cannot be read holds no
// items.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class Keychain {
 public:
  static constexpr const char* kFileName = "keychain.json";

  // The file that holds every item.
  static std::filesystem::path filePath();

  static std::optional<std::string> valueForItem(const std::string& name);
  // Stores the value under the name, replacing any earlier one; false when the file could not be
  // written (the earlier file then stays as it was).
  static bool setValueForItem(const std::string& name, const std::string& value);
  static bool removeItem(const std::string& name);
};

}  // namespace platform
