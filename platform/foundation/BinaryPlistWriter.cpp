/*
 * Writes a Value as a binary property list in two passes. The constructor flattens the tree into
 * objects_, where containers name their members by index; write then puts out each object while
 * noting its offset, and ends with the offset table and the trailer. The passes are separate
 * because the width of a reference depends on the final number of objects. The table holds
 * pointers into the root value and into its own strings_ and markers_, so all of these must stay
 * in place until write returns.
 */
#include "platform/foundation/BinaryPlistWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/PlistMarkers.h"
#include "platform/foundation/Text.h"

namespace platform::plist {
namespace {

// The format's object markers.
constexpr std::uint8_t kFalse = 0x08, kTrue = 0x09, kInteger = 0x10, kReal = 0x20, kDate = 0x30, kData = 0x40,
                       kAscii = 0x50, kUtf16 = 0x60, kArray = 0xA0, kDictionary = 0xD0;

// The fewest bytes (1, 2, 4 or 8) that hold `n`.
std::size_t widthFor(std::uint64_t n) {
  if (n <= 0xFF) return 1;
  if (n <= 0xFFFF) return 2;
  if (n <= 0xFFFFFFFF) return 4;
  return 8;
}

// Highest byte first: 0x012C in two bytes goes out as 01 2C.
void putBigEndian(Data& out, std::uint64_t n, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

// The objects of a value in the order they are written, the root first; containers hold the
// indices of their members.
class ObjectTable {
 public:
  explicit ObjectTable(const Value& root) { add(root); }

  Data write() const {
    Data out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    // Taken from the count, not the highest index, so 256 objects already use two-byte references.
    const std::size_t refWidth = widthFor(objects_.size());
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const auto& object : objects_) {
      offsets.push_back(out.size());
      writeObject(out, object, refWidth);
    }
    const std::uint64_t table = out.size();
    // Offsets only grow, so the last one decides the width for the whole table.
    const std::size_t offsetWidth = widthFor(offsets.empty() ? 0 : offsets.back());
    out.reserve(out.size() + offsets.size() * offsetWidth + 32);
    for (auto offset : offsets) putBigEndian(out, offset, offsetWidth);
    // The trailer is 32 bytes: six zeros, two widths and three eight-byte numbers. Readers find it
    // from the end of the data, so nothing may follow it.
    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<std::uint8_t>(offsetWidth));
    out.push_back(static_cast<std::uint8_t>(refWidth));
    putBigEndian(out, objects_.size(), 8);
    // The root is object 0 because add gives it a slot before any of its members.
    putBigEndian(out, 0, 8);  // the root
    putBigEndian(out, table, 8);
    return out;
  }

 private:
  struct Object {
    // At most one of scalar and text is set; with neither, the object is a container, possibly
    // empty.
    const Value* scalar = nullptr;       // a bool, number, date or data
    const std::string* text = nullptr;   // a string (well formed)
    bool isDictionary = false;           // else an array, when neither of the above
    std::vector<std::uint64_t> members;  // a dictionary's keys, then its values
  };

  std::uint64_t add(const Value& v) {
    if (auto marked = markerFor(v)) {
      // The objects made from the marker point into it, so it must outlive this call; a deque does
      // not move its elements when it grows at the end. Going straight to addDictionary also
      // spares the marker itself the markerFor test.
      markers_.push_back(std::move(*marked));
      return addDictionary(markers_.back().dictionary());
    }
    switch (v.type()) {
      case Value::Type::String: return addString(v.string());
      case Value::Type::Dictionary: return addDictionary(v.dictionary());
      case Value::Type::Array: {
        // The slot is taken before the members are added, so a parent precedes them. Adding
        // members can reallocate objects_, hence an index rather than a reference, and a local
        // list stored at the end.
        const std::uint64_t index = reserve();
        std::vector<std::uint64_t> members;
        members.reserve(v.array().size());
        for (const auto& e : v.array()) members.push_back(add(e));
        objects_[index].members = std::move(members);
        return index;
      }
      default: {
        const std::uint64_t index = reserve();
        objects_[index].scalar = &v;
        return index;
      }
    }
  }

  std::uint64_t addDictionary(const Dictionary& d) {
    const std::uint64_t index = reserve();
    std::vector<std::uint64_t> members;
    members.reserve(d.size() * 2);
    // Keys first, then values in the same order. As the root, {"a": 1, "b": 2} is object 0 with
    // keys 1 and 2 and values 3 and 4, written as D2 01 02 03 04.
    for (const auto& member : d) members.push_back(addString(member.first));
    for (const auto& member : d) members.push_back(add(member.second));
    objects_[index].isDictionary = true;
    objects_[index].members = std::move(members);
    return index;
  }

  std::uint64_t addString(const std::string& s) {
    // objects_.size() is the index the string gets if it is new; a known string answers its
    // earlier index. Strings are compared after wellFormed, so those that become equal share one
    // object. The map's keys stay put through a rehash, which keeps the text pointer valid.
    auto [at, added] = strings_.try_emplace(wellFormed(s), objects_.size());
    if (added) objects_.push_back({nullptr, &at->first, false, {}});
    return at->second;
  }

  std::uint64_t reserve() {
    objects_.emplace_back();
    return objects_.size() - 1;
  }

  // A marker and a count: the count in the marker's low half when it fits, else after it.
  static void putHeader(Data& out, std::uint8_t marker, std::uint64_t count) {
    // Fifteen in the low half means that the count follows as an integer object. An array of 14
    // starts with AE, one of 15 with AF 10 0F, one of 300 with AF 11 01 2C.
    if (count < 15) {
      out.push_back(static_cast<std::uint8_t>(marker | count));
      return;
    }
    out.push_back(static_cast<std::uint8_t>(marker | 0x0F));
    const std::size_t width = widthFor(count);
    // The low half holds the width as a power of two: widths 1, 2, 4 and 8 give 0, 1, 2 and 3.
    out.push_back(static_cast<std::uint8_t>(kInteger | std::countr_zero(width)));
    putBigEndian(out, count, width);
  }

  static void writeString(Data& out, const std::string& s) {
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      putHeader(out, kAscii, s.size());
      out.insert(out.end(), s.begin(), s.end());
      return;
    }
    const std::u16string units = text::utf8ToUtf16(s);
    // The count is in UTF-16 units, not bytes: a character outside the basic plane counts as two.
    putHeader(out, kUtf16, units.size());
    for (char16_t unit : units) putBigEndian(out, unit, 2);
  }

  static void writeScalar(Data& out, const Value& v) {
    switch (v.type()) {
      case Value::Type::Bool: out.push_back(v.boolValue() ? kTrue : kFalse); break;
      case Value::Type::Integer: {
        // Negative numbers in eight bytes, two's complement, as the format reads them.
        const auto n = static_cast<std::uint64_t>(v.integerValue());
        // Shorter widths carry no sign, so 200 fits in one byte, 10 C8.
        const std::size_t width = v.integerValue() < 0 ? 8 : widthFor(n);
        out.push_back(static_cast<std::uint8_t>(kInteger | std::countr_zero(width)));
        putBigEndian(out, n, width);
        break;
      }
      case Value::Type::Real:
        out.push_back(kReal | 3);
        putBigEndian(out, std::bit_cast<std::uint64_t>(v.doubleValue()), 8);
        break;
      case Value::Type::Date:
        out.push_back(kDate | 3);
        // The format counts seconds from its own epoch, so the offset from 1970 is taken off.
        putBigEndian(out, std::bit_cast<std::uint64_t>(v.date().secondsSince1970 - kEpochOffset), 8);
        break;
      case Value::Type::Data:
        putHeader(out, kData, v.data().size());
        out.insert(out.end(), v.data().begin(), v.data().end());
        break;
      default: break;  // strings and containers are objects of their own; nulls are marked
    }
  }

  static void writeObject(Data& out, const Object& object, std::size_t refWidth) {
    if (object.scalar) return writeScalar(out, *object.scalar);
    if (object.text) return writeString(out, *object.text);
    const std::uint64_t count = object.isDictionary ? object.members.size() / 2 : object.members.size();
    putHeader(out, object.isDictionary ? kDictionary : kArray, count);
    for (auto member : object.members) putBigEndian(out, member, refWidth);
  }

  std::vector<Object> objects_;
  std::unordered_map<std::string, std::uint64_t> strings_;
  std::deque<Value> markers_;  // the marker dictionaries written in place of values
};

}  // namespace

// The temporary table lives only within this expression, so its pointers into `root` hold
// throughout.
Data binaryPlist(const Value& root) { return ObjectTable(root).write(); }

}  // namespace platform::plist
