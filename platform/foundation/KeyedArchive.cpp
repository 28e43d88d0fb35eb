/*
 * Wraps a root value in a two-key dictionary that also names its format, and unwraps it only when
 * that name matches. An object is first turned into a value by a temporary coder that its
 * encodeWithCoder fills. Reading goes from file bytes to property list to root value and stops
 * with nullopt at the first step that fails.
 */
#include "platform/foundation/KeyedArchive.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SavedFiles.h"

namespace platform {
namespace {
constexpr const char* archiverKey = "$archiver";
constexpr const char* archiverName = "KeyedArchiver";
constexpr const char* rootKey = "root";
}  // namespace

void KeyedArchiver::encodeValue(const std::string& key, Value value) { fields_[key] = std::move(value); }

Value KeyedArchiver::archive(const Archivable& object) {
  KeyedArchiver coder;
  object.encodeWithCoder(coder);
  // Set after encodeWithCoder, so the class name wins over a field the object stored under the
  // same key.
  coder.fields_[classKey] = Value(object.archiveClass());
  return Value(std::move(coder.fields_));
}

Data KeyedArchiver::archivedDataWithRootObject(const Value& root) {
  Dictionary archive{{archiverKey, Value(archiverName)}, {rootKey, root}};
  return Value(std::move(archive)).toPlist(Value::PlistFormat::Binary);
}

bool KeyedArchiver::archiveRootObjectToFile(const Value& root, const std::filesystem::path& path) {
  return writeFileAtomically(path, archivedDataWithRootObject(root));
}

std::optional<Value> KeyedUnarchiver::unarchiveObjectWithData(const Data& bytes,
                                                              const std::function<bool()>& keepGoing) {
  std::optional<Value> archive = Value::fromPlist(bytes, keepGoing);
  if (!archive || (*archive)[archiverKey].string() != archiverName || !archive->find(rootKey)) return std::nullopt;
  return (*archive)[rootKey];
}

std::optional<Value> KeyedUnarchiver::unarchiveRootObjectFromFile(const std::filesystem::path& path) {
  auto bytes = readSavedFile(path);
  // A file that gave no bytes is not set aside here; that is for bytes that were read but are no
  // archive.
  if (!bytes) return std::nullopt;
  std::optional<Value> root = unarchiveObjectWithData(*bytes);
  if (!root) setAsideCorruptFile(path);
  return root;
}

void KeyedUnarchiver::setAsideUndecodable(const std::filesystem::path& path) { setAsideCorruptFile(path); }

}  // namespace platform
