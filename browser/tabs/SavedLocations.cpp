/*
 * Turns a saved list, array or dictionary, into location objects, keeping what can be read and
 * counting what had to be converted or dropped. readLocations walks the list and hands each entry
 * to readEntry, which builds the object through the two field readers; the counts travel back up
 * by reference.
 */
#include "browser/tabs/SavedLocations.h"

namespace tandor {
namespace {

// A text field: a string as it is, a number as its text (counted), empty (counted) for anything else.
std::string textField(const platform::Value& entry, const char* key, std::size_t& notAsSaved) {
  const platform::Value* field = entry.find(key);
  // A missing field reads as empty without being counted.
  if (!field) return {};
  if (!field->isString()) ++notAsSaved;
  return field->stringValue().value_or("");
}

// A count: an integer as it is, a number or a text as the number it holds (counted).
int countField(const platform::Value& entry, const char* key, std::size_t& notAsSaved) {
  const platform::Value* field = entry.find(key);
  if (!field) return 0;
  if (!field->isInteger()) ++notAsSaved;
  return field->intValue();
}

std::shared_ptr<WebLocationObject> readEntry(const platform::Value& entry, const std::string* key,
                                             std::size_t& notAsSaved) {
  if (!entry.isDictionary() ||
      entry[platform::KeyedArchiver::classKey].string() != WebLocationObject::archiveClassName) {
    ++notAsSaved;
    return nullptr;
  }
  std::size_t fieldsNotAsSaved = 0;
  std::string url = textField(entry, WebLocationObject::kUrlField, fieldsNotAsSaved);
  // Only dictionary entries come with a key, so an array entry without an address keeps the empty
  // one.
  if (url.empty() && key) url = *key;
  auto location = std::make_shared<WebLocationObject>(
      std::move(url), textField(entry, WebLocationObject::kTitleField, fieldsNotAsSaved),
      countField(entry, WebLocationObject::kFrequencyField, fieldsNotAsSaved));
  // An entry counts once however many of its fields were converted: a numeric title and a text
  // frequency together add 1, not 2.
  if (fieldsNotAsSaved > 0) ++notAsSaved;
  return location;
}

}  // namespace

LocationsRead readLocations(const platform::Value& list, LocationList expected,
                            const std::function<bool()>& keepGoing) {
  LocationsRead read;
  if (!list.isArray() && !list.isDictionary()) {
    read.partsNotAsSaved = 1;
    return read;
  }
  if (list.isArray() != (expected == LocationList::Array)) ++read.partsNotAsSaved;
  auto take = [&](const platform::Value& entry, const std::string* key) {
    // Asked before the first entry too, so an immediate stop gives no entries and complete as
    // false.
    if (keepGoing && !keepGoing()) {
      read.complete = false;
      return false;
    }
    if (auto location = readEntry(entry, key, read.partsNotAsSaved)) read.entries.push_back(std::move(location));
    return true;
  };
  if (list.isArray()) {
    for (const auto& entry : list.array()) {
      if (!take(entry, nullptr)) break;
    }
  } else {
    for (const auto& [key, entry] : list.dictionary()) {
      if (!take(entry, &key)) break;
    }
  }
  return read;
}

}  // namespace tandor
