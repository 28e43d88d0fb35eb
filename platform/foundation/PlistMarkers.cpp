/*
 * Translates between values a property list cannot carry and one-member dictionaries whose key
 * names the kind. fromMarker undoes markerFor, and also checks the payload's type, so a dictionary
 * with a marker key but another payload counts as ordinary. wellFormed stands apart and mends
 * text.
 */
#include "platform/foundation/PlistMarkers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/Text.h"

namespace platform::plist {
namespace {
constexpr const char* nullKey = "$null";
constexpr const char* dateKey = "$date";              // seconds since 1970, as a real number
constexpr const char* stringKey = "$string";          // the string's bytes, as data
constexpr const char* dictionaryKey = "$dictionary";  // key bytes as data, then value, for each member

// The floor is compared: 2147483647.5 still fits, while -2147483648.5 floors to -2147483649 and
// does not. NaN and infinities do not fit either.
bool fitsPlistDate(double secondsSince2001) {
  return std::isfinite(secondsSince2001) && std::floor(secondsSince2001) >= INT32_MIN &&
         std::floor(secondsSince2001) <= INT32_MAX;
}

// Whether a dictionary must be written under `dictionaryKey`: a key holding a NUL would be cut,
// and a lone marker key would be read back as the marker's value.
bool needsDictionaryMarker(const Dictionary& d) {
  // Marker keys matter only in a dictionary of one, since fromMarker refuses any other size.
  if (d.size() == 1) {
    const std::string& only = d.begin()->first;
    if (only == nullKey || only == dateKey || only == stringKey || only == dictionaryKey) return true;
  }
  return std::any_of(d.begin(), d.end(),
                     [](const auto& member) { return member.first.find('\0') != std::string::npos; });
}

Data bytesOf(const std::string& s) { return Data(s.begin(), s.end()); }
}  // namespace

std::optional<Value> markerFor(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return Value(Dictionary{{nullKey, Value(true)}});
    case Value::Type::String:
      if (v.string().find('\0') == std::string::npos) return std::nullopt;
      return Value(Dictionary{{stringKey, Value(bytesOf(v.string()))}});
    case Value::Type::Date:
      // The range test needs seconds since 2001, but the marker stores seconds since 1970. The
      // start of 1900 is -2208988800 there and -3187296000 after the shift, below the 32-bit
      // minimum, so it gets a marker.
      if (fitsPlistDate(v.date().secondsSince1970 - kEpochOffset)) return std::nullopt;
      return Value(Dictionary{{dateKey, Value(v.date().secondsSince1970)}});
    case Value::Type::Dictionary: {
      if (!needsDictionaryMarker(v.dictionary())) return std::nullopt;
      Array pairs;
      pairs.reserve(v.dictionary().size() * 2);
      // Keys and values alternate in one flat array: {"a": 1, "b": 2} would become [a, 1, b, 2],
      // with the keys as data so that a NUL survives.
      for (const auto& [k, e] : v.dictionary()) {
        pairs.emplace_back(bytesOf(k));
        pairs.push_back(e);
      }
      return Value(Dictionary{{dictionaryKey, Value(std::move(pairs))}});
    }
    default: return std::nullopt;
  }
}

std::optional<Value> fromMarker(const Dictionary& d) {
  if (d.size() != 1) return std::nullopt;
  const auto& [key, member] = *d.begin();
  // Only the type is checked, so false under this key reads as null too.
  if (key == nullKey && member.isBool()) return Value();
  if (key == dateKey && member.isReal()) return Value(Date{member.doubleValue()});
  if (key == stringKey && member.isData()) return Value(std::string(member.data().begin(), member.data().end()));
  // An odd count would leave a key without its value, so such an array is no marker.
  if (key == dictionaryKey && member.isArray() && member.array().size() % 2 == 0) {
    const Array& pairs = member.array();
    Dictionary members;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      // One key that is not data rejects the whole marker, not just its pair.
      if (!pairs[i].isData()) return std::nullopt;
      // If a key occurs twice, the later value wins.
      members.insert_or_assign(std::string(pairs[i].data().begin(), pairs[i].data().end()), pairs[i + 1]);
    }
    return Value(std::move(members));
  }
  return std::nullopt;
}

std::string wellFormed(const std::string& s) {
  // Valid text is returned unchanged; only malformed text takes the round trip through UTF-16.
  return text::isValidUtf8(s) ? s : text::utf16ToUtf8(text::utf8ToUtf16(s));
}

}  // namespace platform::plist
