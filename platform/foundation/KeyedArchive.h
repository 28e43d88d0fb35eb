#pragma once
// Keyed archives: objects encode themselves to dictionaries under string keys (with their class
// name), arrays and dictionaries of them nest, and a root object is saved as a binary property
// list, atomically. An unreadable or corrupt archive file reads as absent, with a log line; a
// corrupt one is set aside first ("NAME.corrupt-DATE", see SavedFiles.h).
//
// A decodable class T provides:
//   static constexpr const char* archiveClassName = "...";
//   static std::shared_ptr<T> initWithCoder(KeyedUnarchiver& coder);   // nullptr when invalid
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

class Archivable {
 public:
  virtual ~Archivable() = default;
  virtual std::string archiveClass() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

class KeyedArchiver {
 public:
  // The key under which an encoded object names its class.
  static constexpr const char* classKey = "$class";

  void encodeValue(const std::string& key, Value value);
  template <class Range>
  void encodeObjects(const std::string& key, const Range& objects) {
    Array encoded;
    for (const auto& object : objects) encoded.push_back(archive(*object));
    encodeValue(key, Value(std::move(encoded)));
  }

  const Dictionary& dictionary() const { return fields_; }

  // One object as a value ({"$class": name, ...its keys}).
  static Value archive(const Archivable& object);
  // `root` under the archive's root key as binary property-list bytes.
  static Data archivedDataWithRootObject(const Value& root);
  static Data archivedDataWithRootObject(const Archivable& root) { return archivedDataWithRootObject(archive(root)); }
  // Saves `root` under the archive's root key as a binary property list, atomically.
  static bool archiveRootObjectToFile(const Value& root, const std::filesystem::path& path);
  static bool archiveRootObjectToFile(const Archivable& root, const std::filesystem::path& path) {
    return archiveRootObjectToFile(archive(root), path);
  }

 private:
  Dictionary fields_;
};

class KeyedUnarchiver {
 public:
  explicit KeyedUnarchiver(const Value& encoded) : encoded_(encoded) {}

  std::string className() const { return encoded_[KeyedArchiver::classKey].string(); }
  bool containsValueForKey(const std::string& key) const { return encoded_.find(key) != nullptr; }
  const Value& decodeValue(const std::string& key) const { return encoded_[key]; }
  std::int64_t decodeInteger(const std::string& key) const { return encoded_[key].integerValue(); }
  bool decodeBool(const std::string& key) const { return encoded_[key].boolValue(); }
  std::optional<std::string> decodeString(const std::string& key) const {
    const Value* v = encoded_.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return v->string();
  }

  // Decodes an encoded object of class T; nullptr when absent or of another class.
  template <class T>
  static std::shared_ptr<T> decode(const Value& encoded) {
    if (!encoded.isDictionary() || encoded[KeyedArchiver::classKey].string() != T::archiveClassName) {
      return nullptr;
    }
    KeyedUnarchiver coder(encoded);
    return T::initWithCoder(coder);
  }
  // The objects of class T in an encoded array; entries that do not decode are skipped.
  template <class T>
  static std::vector<std::shared_ptr<T>> decodeArray(const Value& encoded) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& e : encoded.array()) {
      if (auto object = decode<T>(e)) out.push_back(std::move(object));
    }
    return out;
  }
  template <class T>
  std::vector<std::shared_ptr<T>> decodeObjects(const std::string& key) const {
    return decodeArray<T>(encoded_[key]);
  }

  // The root value of archive bytes; nullopt when they are not an archive, or when `keepGoing`
  // stops their parse (Value::fromPlist).
  static std::optional<Value> unarchiveObjectWithData(const Data& bytes, const std::function<bool()>& keepGoing = {});
  // The root value of an archive file; nullopt when missing, unreadable or corrupt (with a log
  // line; a corrupt file is set aside).
  static std::optional<Value> unarchiveRootObjectFromFile(const std::filesystem::path& path);
  // The root object of class T of an archive file; nullptr when missing, unreadable, or when it
  // is no archive of a T (then it is set aside as corrupt).
  template <class T>
  static std::shared_ptr<T> decodeRootObjectFromFile(const std::filesystem::path& path) {
    auto root = unarchiveRootObjectFromFile(path);
    if (!root) return nullptr;
    auto object = decode<T>(*root);
    if (!object) setAsideUndecodable(path);
    return object;
  }

 private:
  static void setAsideUndecodable(const std::filesystem::path& path);

  const Value& encoded_;
};

}  // namespace platform
