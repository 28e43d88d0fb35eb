/*
 * Packs a colour into a keyed archive of a dictionary holding a class name and four numbers, and
 * reads it back. Reading checks data, dictionary, class name and components in turn, so a missing
 * or foreign value ends as nullopt.
 */
#include "browser/settings/ArchivedColor.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"

namespace tandor {

namespace {

constexpr const char* kColorClass = "UIColor";
// The order must match the components array in archivedColor and the one that unarchivedColor
// fills.
constexpr const char* kComponentKeys[] = {"red", "green", "blue", "alpha"};

}  // namespace

platform::Data archivedColor(const platform::Color& color) {
  const float components[] = {color.red, color.green, color.blue, color.alpha};
  platform::Dictionary encoded{{platform::KeyedArchiver::classKey, platform::Value(kColorClass)}};
  for (int i = 0; i < 4; ++i) encoded[kComponentKeys[i]] = platform::Value(static_cast<double>(components[i]));
  return platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(std::move(encoded)));
}

std::optional<platform::Color> unarchivedColor(const platform::Value& stored) {
  if (!stored.isData()) return std::nullopt;
  auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(stored.data());
  if (!root || !root->isDictionary() || (*root)[platform::KeyedArchiver::classKey].string() != kColorClass) {
    return std::nullopt;
  }
  float components[4];
  for (int i = 0; i < 4; ++i) {
    const platform::Value* component = root->find(kComponentKeys[i]);
    if (!component) return std::nullopt;
    double number = component->doubleValue();
    // A missing component rejects the colour, but a bad number is repaired: 1.5 becomes 1 and -0.2
    // becomes 0. NaN needs the isfinite test because clamp would let it through.
    components[i] = std::isfinite(number) ? std::clamp(static_cast<float>(number), 0.0f, 1.0f) : 0.0f;
  }
  return platform::Color{components[0], components[1], components[2], components[3]};
}

std::optional<platform::Color> storedColor(const std::string& key) {
  auto stored = platform::UserDefaults::standard().objectForKey(key);
  return stored ? unarchivedColor(*stored) : std::nullopt;
}

}  // namespace tandor
