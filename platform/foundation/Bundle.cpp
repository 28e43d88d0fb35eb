/*
 * Answers lookups from JSON resource tables that are loaded on first use and kept for the life of
 * the process. The public methods go through table, which loads and caches under one lock; lookup
 * adds the fallback for a key that is absent or not a string.
 */
#include "platform/foundation/Bundle.h"

#include <mutex>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace platform {
namespace {
Dictionary loadTable(const std::string& name) {
  auto path = AppFolders::resourcePath(name, "json");
  auto bytes = path.empty() ? std::nullopt : readFile(path);
  auto value = bytes ? Value::fromJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                     : std::nullopt;
  if (!value || !value->isDictionary()) {
    logWarning("resource " + name + ".json is missing or unreadable");
    return {};
  }
  return value->dictionary();
}

const Dictionary& table(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, Dictionary> tables;
  std::lock_guard lock(mutex);
  auto it = tables.find(name);
  // A failed load is cached too, as an empty table, so its warning comes once and the file is not
  // tried again. A later change of the resources folder does not touch tables already loaded.
  if (it == tables.end()) it = tables.emplace(name, loadTable(name)).first;
  // The reference stays good after the lock is released: map entries do not move, and none is
  // erased or changed.
  return it->second;
}

std::string lookup(const std::string& tableName, const std::string& key, const std::string& fallback) {
  const auto& t = table(tableName);
  auto it = t.find(key);
  return it != t.end() && it->second.isString() ? it->second.string() : fallback;
}
}  // namespace

const Dictionary& Bundle::resourceTable(const std::string& name) { return table(name); }

std::string Bundle::infoString(const std::string& key) { return lookup("Info", key, ""); }

std::string Bundle::localizedString(const std::string& key) { return lookup("Localizable", key, key); }

}  // namespace platform
