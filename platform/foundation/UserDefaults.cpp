/*
 * Answers each read from the first of three dictionaries that holds the key; the typed readers go
 * through objectForKey() and lookup(), then convert what they get. setObject() and
 * removeObjectForKey() change only stored_ and raise changeCount_, and nothing reaches the disk
 * until synchronize(). mutex_ guards the dictionaries, the path and the counters, while
 * writeMutex_ spans a whole save and is taken before mutex_.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/HomeObservers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SavedFiles.h"

namespace platform {

UserDefaults& UserDefaults::standard() {
  static UserDefaults* defaults = [] {
    // Never deleted, so the pointer that the home observer captures stays valid until the process
    // ends.
    auto* d = new UserDefaults(AppFolders::preferences() / "defaults.plist");
    detail::onHomeChanged([d] { d->setFile(AppFolders::preferences() / "defaults.plist"); });
    return d;
  }();
  return *defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { reload(); }

void UserDefaults::setFile(std::filesystem::path file) {
  {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
  }
  // reload() takes mutex_ itself and the mutex is not recursive, so the block above has to release
  // it first.
  reload();
}

void UserDefaults::reload() {
  std::lock_guard lock(mutex_);
  stored_.clear();
  // What the file holds counts as saved, so a synchronize() right after this writes nothing.
  savedChange_ = changeCount_;
  auto value = readSavedPropertyList(file_, [](const Value& root) { return root.isDictionary(); });
  if (value) stored_ = value->dictionary();
}

bool UserDefaults::synchronize() {
  // One writer at a time, each writing the newest state: a snapshot taken earlier can never be
  // written after a newer one.
  std::lock_guard writing(writeMutex_);
  Data bytes;
  std::filesystem::path file;
  std::uint64_t saving;
  {
    std::lock_guard lock(mutex_);
    if (savedChange_ == changeCount_) return true;
    bytes = Value(stored_).toPlist();
    file = file_;
    saving = changeCount_;
  }
  bool written = writeFileAtomically(file, bytes);
  std::lock_guard lock(mutex_);
  // Setters may run during the write: if the snapshot was change 5 and the count is now 6, the
  // mark becomes 5 and the next call writes again. If setFile() switched paths meanwhile, this
  // write says nothing about the new file and the mark is left alone.
  if (written && file == file_) savedChange_ = saving;
  return written;
}

std::optional<Value> UserDefaults::lookup(const std::string& key) const {
  for (const Dictionary* domain : {&arguments_, &stored_, &registration_}) {
    auto it = domain->find(key);
    if (it != domain->end()) return it->second;
  }
  return std::nullopt;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return lookup(key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  auto v = objectForKey(key);
  return v ? v->stringValue() : std::nullopt;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  auto v = objectForKey(key);
  return v ? v->integerValue() : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  auto v = objectForKey(key);
  return v ? v->doubleValue() : 0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  auto v = objectForKey(key);
  return v ? v->boolValue() : false;
}

void UserDefaults::setObject(const std::string& key, Value value) {
  std::lock_guard lock(mutex_);
  stored_[key] = std::move(value);
  ++changeCount_;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Erasing a key that stored_ lacks is no change, so it causes no write.
  if (stored_.erase(key)) ++changeCount_;
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  for (const auto& [k, v] : defaults) registration_[k] = v;
}

void UserDefaults::setArgumentDomain(Dictionary arguments) {
  std::lock_guard lock(mutex_);
  arguments_ = std::move(arguments);
}

Dictionary UserDefaults::takeArgumentPairs(std::vector<std::string>& args) {
  Dictionary pairs;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    // "-volume 3 --fast -v" yields volume = "3" and leaves --fast and -v: a double dash starts no
    // pair, and the last argument has no value after it. The value itself is not examined, so "-a
    // -b" pairs a with "-b".
    bool isPair = a.size() > 1 && a[0] == '-' && a[1] != '-' && i + 1 < args.size();
    if (isPair) {
      pairs[a.substr(1)] = Value(args[i + 1]);
      ++i;
    } else {
      rest.push_back(a);
    }
  }
  args = std::move(rest);
  return pairs;
}

}  // namespace platform
