#include "platform/services/Keychain.h"

#include <mutex>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/SavedFiles.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {

constexpr unsigned kPrivateMode = 0600;

// Items are written from the main thread and from client threads that store refreshed tokens.
std::mutex& fileLock() {
  static std::mutex lock;
  return lock;
}

Dictionary readItems() {
  // A keychain that is there but cannot be read is kept unwritten for the run, and one that does
  // not decode is set aside: a token stored meanwhile must not replace every other one.
  auto bytes = readSavedFile(Keychain::filePath());
  if (!bytes) return {};
  auto value = Value::fromJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (value && value->isDictionary()) return value->dictionary();
  setAsideCorruptFile(Keychain::filePath());
  return {};
}

bool writeItems(const Dictionary& items) {
  return writeFileAtomically(Keychain::filePath(), Value(items).toJSON(), kPrivateMode);
}

}  // namespace

std::filesystem::path Keychain::filePath() { return AppFolders::library() / kFileName; }

std::optional<std::string> Keychain::valueForItem(const std::string& name) {
  std::lock_guard guard(fileLock());
  auto items = readItems();
  auto it = items.find(name);
  return it == items.end() ? std::nullopt : it->second.stringValue();
}

bool Keychain::setValueForItem(const std::string& name, const std::string& value) {
  std::lock_guard guard(fileLock());
  auto items = readItems();
  items[name] = Value(value);
  return writeItems(items);
}

bool Keychain::removeItem(const std::string& name) {
  std::lock_guard guard(fileLock());
  auto items = readItems();
  if (!items.erase(name)) return true;
  return writeItems(items);
}

}  // namespace platform
