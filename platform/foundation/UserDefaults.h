#pragma once
// The standard user defaults: a property-list dictionary in Library/Preferences/defaults.plist,
// written atomically on synchronize(). Lookups go through three domains: the argument domain
// (command-line "-Key value" pairs, for this run only, never saved), the stored values, then the
// registration domain. Safe to use from several threads.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
 public:
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);

  std::optional<Value> objectForKey(const std::string& key) const;
  // A stored number reads as its decimal text; nullopt when absent or not text-like.
  std::optional<std::string> stringForKey(const std::string& key) const;
  // A stored text reads as its leading number; 0 / false when absent.
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;

  void setObject(const std::string& key, Value value);
  void setString(const std::string& key, const std::string& value) { setObject(key, Value(value)); }
  void setInteger(const std::string& key, std::int64_t value) { setObject(key, Value(static_cast<long>(value))); }
  void setDouble(const std::string& key, double value) { setObject(key, Value(value)); }
  void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }
  void removeObjectForKey(const std::string& key);

  void registerDefaults(const Dictionary& defaults);
  void setArgumentDomain(Dictionary arguments);
  // Takes the "-Key value" pairs out of `args` (in place) and answers them as a dictionary.
  static Dictionary takeArgumentPairs(std::vector<std::string>& args);

  // Writes the stored values if they changed since the last write; false on a write error.
  bool synchronize();
  // Forgets unsaved changes and reads the file again (a missing or corrupt file reads as empty).
  void reload();
  // Points the defaults at another file and reads it (used when the home folder changes).
  void setFile(std::filesystem::path file);

 private:
  std::optional<Value> lookup(const std::string& key) const;

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  Dictionary stored_;
  Dictionary registration_;
  Dictionary arguments_;
  // Changes are counted; the file holds the state as of change `savedChange_`.
  std::uint64_t changeCount_ = 0;
  std::uint64_t savedChange_ = 0;
  std::mutex writeMutex_;  // held by synchronize() from its snapshot until the file is written
};

}  // namespace platform
