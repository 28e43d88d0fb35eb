/*
 * Converts values between types and moves them to and from JSON and property lists. JSON is read
 * through parser events that ValueBuilder assembles on a stack, and written by way of a JSON tree.
 * A property list is parsed by the plist library into nodes that fromNode() copies into values;
 * binary input is first checked by binaryStringsFreeOfNul(). For output, XML goes through toNode()
 * and the library, while binary goes to plist::binaryPlist(). Both readers limit nesting by
 * maxNestingDepth, and a failure anywhere inside a document fails the whole of it.
 */
#include "platform/foundation/Value.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/PlistMarkers.h"
#include "platform/foundation/Text.h"

namespace platform {

namespace {
// The exact accessors and operator[] return references, so a mismatch needs an object that
// outlives the call; these serve every such case.
const std::string emptyString;
const Data emptyData;
const Array emptyArray;
const Dictionary emptyDictionary;
const Value nullValue;

// The deepest nesting of arrays and dictionaries that the readers accept.
constexpr int maxNestingDepth = 256;

// Whole numbers below 1e15 in size print without a fraction, so 3.0 gives "3". Others get 17
// significant digits, enough to read back as the same double, so 0.1 gives "0.10000000000000001".
std::string numberText(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return text::format("%.0f", d);
  return text::format("%.17g", d);
}
}  // namespace

std::int64_t Value::integerValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(v_);
    case Type::Real: {
      double d = std::get<double>(v_);
      if (!std::isfinite(d)) return 0;
      // Casting a double outside the 64-bit range is undefined, so values from 9.2e18 outwards, a
      // little inside the limit of about 9.223e18, are pinned to the end of the range. NaN and the
      // infinities have already returned 0.
      if (d >= 9.2e18) return INT64_MAX;
      if (d <= -9.2e18) return INT64_MIN;
      return static_cast<std::int64_t>(d);
    }
    case Type::String: return text::integerValue(std::get<std::string>(v_));
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::String: return text::doubleValue(std::get<std::string>(v_));
    // A date reads as its seconds here, whereas integerValue() and boolValue() give 0 and false
    // for it.
    case Type::Date: return std::get<Date>(v_).secondsSince1970;
    default: return 0;
  }
}

bool Value::boolValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<std::int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0;
    case Type::String: return text::boolValue(std::get<std::string>(v_));
    default: return false;
  }
}

std::optional<std::string> Value::stringValue() const {
  switch (type()) {
    case Type::String: return std::get<std::string>(v_);
    case Type::Bool: return std::string(std::get<bool>(v_) ? "1" : "0");
    case Type::Integer: return std::to_string(std::get<std::int64_t>(v_));
    case Type::Real: return numberText(std::get<double>(v_));
    default: return std::nullopt;
  }
}

const std::string& Value::string() const { return isString() ? std::get<std::string>(v_) : emptyString; }
const Data& Value::data() const { return isData() ? std::get<Data>(v_) : emptyData; }
Date Value::date() const { return isDate() ? std::get<Date>(v_) : Date{}; }
const Array& Value::array() const { return isArray() ? std::get<Array>(v_) : emptyArray; }
const Dictionary& Value::dictionary() const { return isDictionary() ? std::get<Dictionary>(v_) : emptyDictionary; }

Array& Value::mutableArray() {
  if (!isArray()) v_ = Array{};
  return std::get<Array>(v_);
}

Dictionary& Value::mutableDictionary() {
  if (!isDictionary()) v_ = Dictionary{};
  return std::get<Dictionary>(v_);
}

const Value* Value::find(const std::string& key) const {
  if (!isDictionary()) return nullptr;
  const auto& d = std::get<Dictionary>(v_);
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

// A miss gives a null value whose own lookups miss as well, so v["a"]["b"] can be chained without
// checking that "a" exists.
const Value& Value::operator[](const std::string& key) const {
  const Value* v = find(key);
  return v ? *v : nullValue;
}

// ---- JSON ----

namespace {
// Builds a Value from the parser's events, container by container, refusing nesting deeper
// than maxNestingDepth: a reply of endless brackets is an error, not a stack overflow.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Filled by add() once a value completes with no container open, so it stays empty until the
  // outermost value has ended.
  std::optional<Value> root;

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value(b)); }
  bool number_integer(number_integer_t i) override { return add(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(number_unsigned_t u) override {
    // The integer type is signed: 9223372036854775807 stays an integer, while 9223372036854775808
    // becomes a real and may lose low digits.
    return add(u > static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<double>(u))
                                                         : Value(static_cast<std::int64_t>(u)));
  }
  bool number_float(number_float_t d, const string_t&) override { return add(Value(d)); }
  bool string(string_t& s) override { return add(Value(std::move(s))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Value(Dictionary{})); }
  bool key(string_t& k) override {
    // The name waits in its own object's entry. A nested container pushes a separate entry, so the
    // name is still there when that container closes.
    open_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value(Array{})); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Container {
    Value value;
    std::string key;  // an object's pending member name
  };

  // Puts a finished value where it belongs: into the innermost open container, or into root when
  // there is none. For {"a":[1]}, the object and then the array are pushed, 1 is appended to the
  // array, close() pops the array and adds it to the object under "a", and the last close() pops
  // the object into root.
  bool add(Value v) {
    if (open_.empty()) {
      root = std::move(v);
      return true;
    }
    auto& top = open_.back();
    if (top.value.isArray())
      top.value.mutableArray().push_back(std::move(v));
    else
      top.value.mutableDictionary()[top.key] = std::move(v);  // a repeated name: the last wins
    return true;
  }
  bool open(Value container) {
    // With 256 containers open the next one is refused; returning false makes the parser stop and
    // fromJSON() answer nullopt.
    if (open_.size() >= static_cast<std::size_t>(maxNestingDepth)) return false;
    open_.push_back({std::move(container), {}});
    return true;
  }
  bool close() {
    // Moved out before the pop destroys the entry; after the pop, add() sees the parent as the
    // innermost container.
    Value done = std::move(open_.back().value);
    open_.pop_back();
    return add(std::move(done));
  }

  std::vector<Container> open_;
};

nlohmann::json toJson(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Bool: return v.boolValue();
    case Value::Type::Integer: return v.integerValue();
    case Value::Type::Real: return v.doubleValue();
    case Value::Type::String: return v.string();
    case Value::Type::Data: {
      // JSON has no bytes: data travels as an array of byte values.
      auto a = nlohmann::json::array();
      for (auto b : v.data()) a.push_back(b);
      return a;
    }
    // A date is written as a plain number, so reading the JSON back gives a number and not a date.
    case Value::Type::Date: return v.date().secondsSince1970;
    case Value::Type::Array: {
      auto a = nlohmann::json::array();
      for (const auto& e : v.array()) a.push_back(toJson(e));
      return a;
    }
    case Value::Type::Dictionary: {
      auto o = nlohmann::json::object();
      for (const auto& [k, e] : v.dictionary()) o[k] = toJson(e);
      return o;
    }
  }
  return nullptr;
}
}  // namespace

std::optional<Value> Value::fromJSON(std::string_view text) {
  ValueBuilder builder;
  try {
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return builder.root;
}

std::string Value::toJSON(bool pretty) const {
  // An indent of -1 writes everything on one line. The replace handler swaps invalid UTF-8 for
  // U+FFFD, where the default handler would throw.
  return toJson(*this).dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- Property lists ----

namespace {
// An empty function means nobody wants to stop the work, and is never called.
bool stopped(const std::function<bool()>& keepGoing) { return keepGoing && !keepGoing(); }

// Copies a node and everything below it into a Value that no longer depends on the library's tree.
// The root has depth 0. A nullopt from any member travels up through every level, so a partly read
// array or dictionary is never returned.
std::optional<Value> fromNode(plist_t node, int depth, const std::function<bool()>& keepGoing) {
  if (!node || depth > maxNestingDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // The cast brings the sign back: 18446744073709551615 becomes -1.
      return Value(static_cast<long long>(u));  // negative integers are stored two's-complement
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      // With its length: a string holding a NUL byte is read whole instead of tripping the
      // library's own getter.
      uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return Value(s ? std::string(s, length) : std::string());
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      // The library hands over a buffer of its own, so the bytes are copied and the buffer is then
      // freed.
      Data d(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + length);
      std::free(bytes);
      return Value(std::move(d));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Property-list dates count from a different epoch than Date does. toNode() subtracts the
      // same offset, so the two must change together.
      return Value(Date{sec + usec / 1e6 + plist::kEpochOffset});
    }
    case PLIST_ARRAY: {
      Array a;
      uint32_t n = plist_array_get_size(node);
      a.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        if (stopped(keepGoing)) return std::nullopt;
        auto e = fromNode(plist_array_get_item(node, i), depth + 1, keepGoing);
        if (!e) return std::nullopt;
        a.push_back(std::move(*e));
      }
      return Value(std::move(a));
    }
    case PLIST_DICT: {
      Dictionary d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      // The key and the iterator are freed by hand, so a failure is noted here and leaves the
      // loop; returning from inside would leak them.
      bool ok = true;
      while (it) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        // A null item marks the end of the dictionary.
        if (!item) {
          std::free(key);
          break;
        }
        auto e = stopped(keepGoing) ? std::nullopt : fromNode(item, depth + 1, keepGoing);
        if (!e)
          ok = false;
        else
          d.emplace(key ? key : "", std::move(*e));
        std::free(key);
        if (!ok) break;
      }
      std::free(it);
      if (!ok) return std::nullopt;
      // Checked after the members are converted, so markers nested inside have already been turned
      // into the values they represent.
      if (auto marked = plist::fromMarker(d)) return marked;
      return Value(std::move(d));
    }
    default: return std::nullopt;
  }
}

plist_t toNode(const Value& v);

// A dictionary's members as they are, without checking for a marker.
plist_t dictionaryNode(const Dictionary& members) {
  plist_t d = plist_new_dict();
  // The dictionary takes ownership of each node set in it, so freeing the root later frees the
  // whole tree.
  for (const auto& [k, e] : members) plist_dict_set_item(d, plist::wellFormed(k).c_str(), toNode(e));
  return d;
}

plist_t toNode(const Value& v) {
  // The marker's members go straight to dictionaryNode(); passing the marker through toNode()
  // would ask markerFor() about the marker itself.
  if (auto marked = plist::markerFor(v)) return dictionaryNode(marked->dictionary());
  switch (v.type()) {
    case Value::Type::Bool: return plist_new_bool(v.boolValue());
    // A negative number wraps to its two's-complement form, which fromNode() casts back.
    case Value::Type::Integer: return plist_new_uint(static_cast<uint64_t>(v.integerValue()));
    case Value::Type::Real: return plist_new_real(v.doubleValue());
    case Value::Type::String: return plist_new_string(plist::wellFormed(v.string()).c_str());
    case Value::Type::Data: return plist_new_data(reinterpret_cast<const char*>(v.data().data()), v.data().size());
    case Value::Type::Date: {
      double t = v.date().secondsSince1970 - plist::kEpochOffset;
      // Rounding down keeps the fraction from going negative for times before the epoch: -1.25
      // splits into -2 seconds and 750000 microseconds, which fromNode() adds up to -1.25 again.
      double whole = std::floor(t);
      return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((t - whole) * 1e6));
    }
    case Value::Type::Array: {
      plist_t a = plist_new_array();
      for (const auto& e : v.array()) plist_array_append_item(a, toNode(e));
      return a;
    }
    case Value::Type::Dictionary: return dictionaryNode(v.dictionary());
    case Value::Type::Null: break;  // always marked
  }
  return plist_new_string("");
}
}  // namespace

namespace {
// Reads `width` bytes, most significant first: 01 02 gives 258. It checks no bounds, so the caller
// must have shown that the range lies inside `bytes`, and a width above 8 would push the top bytes
// out.
std::uint64_t bigEndian(const Data& bytes, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = v << 8 | bytes[at + i];
  return v;
}

// Whether a binary property list is free of strings holding a NUL character. The library
// aborts the process when it is asked for a dictionary key holding one, and our writer never
// writes one, so such a file is corrupt: it is refused before the library reads it. A file
// whose tables cannot be walked is refused too.
bool binaryStringsFreeOfNul(const Data& bytes) {
  constexpr std::size_t headerSize = 8, trailerSize = 32;
  // Without this, the subtraction below would wrap for short input and the trailer reads would run
  // outside the buffer.
  if (bytes.size() < headerSize + trailerSize) return false;
  const std::size_t trailer = bytes.size() - trailerSize;
  const std::size_t offsetSize = bytes[trailer + 6];
  const std::uint64_t objects = bigEndian(bytes, trailer + 8, 8);
  const std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
  // The order matters: the offset size is known to be non-zero before it divides, and the table to
  // start no later than the trailer before the subtraction. Dividing instead of multiplying avoids
  // overflow with a huge object count. Once this passes, every table entry read in the loop lies
  // before the trailer.
  if (offsetSize < 1 || offsetSize > 8 || table > trailer || objects > (trailer - table) / offsetSize) return false;
  for (std::uint64_t i = 0; i < objects; ++i) {
    std::uint64_t at = bigEndian(bytes, table + i * offsetSize, offsetSize);
    if (at >= trailer) return false;
    const std::uint8_t marker = bytes[at];
    const std::uint8_t kind = marker & 0xF0;
    if (kind != 0x50 && kind != 0x60) continue;  // ASCII or UTF-16 strings
    // The low four bits hold the length, and 15 means that an integer object with the real length
    // follows. For 5F 11 01 00, the 11 gives a width of 2 bytes, the length is 256 and the
    // characters start 4 bytes after the marker.
    std::uint64_t length = marker & 0x0F;
    std::uint64_t start = at + 1;
    if (length == 0x0F) {
      if (start >= trailer || (bytes[start] & 0xF0) != 0x10) return false;
      const std::size_t width = std::size_t{1} << (bytes[start] & 0x0F);
      if (width > 8 || start + 1 + width > trailer) return false;
      length = bigEndian(bytes, start + 1, width);
      start += 1 + width;
    }
    const std::uint64_t unit = kind == 0x60 ? 2 : 1;
    // For UTF-16 the length counts two-byte units. Dividing the space left keeps a huge length
    // from overflowing, and start is at most trailer here, so the subtraction cannot wrap.
    if (length > (trailer - start) / unit) return false;
    for (std::uint64_t k = 0; k < length; ++k) {
      // A UTF-16 unit is NUL only when both bytes are zero; the letter A is 00 41 and passes.
      if (bytes[start + k * unit] == 0 && (unit == 1 || bytes[start + k * unit + 1] == 0)) return false;
    }
  }
  return true;
}

constexpr std::string_view binaryMagic = "bplist00";
}  // namespace

std::optional<Value> Value::fromPlist(const Data& bytes, const std::function<bool()>& keepGoing) {
  // The library takes a 32-bit length, so larger input is refused instead of being cut short by
  // the cast below.
  if (bytes.empty() || bytes.size() > UINT32_MAX || stopped(keepGoing)) return std::nullopt;
  const bool binary =
      bytes.size() >= binaryMagic.size() && std::equal(binaryMagic.begin(), binaryMagic.end(), bytes.begin());
  if (binary && !binaryStringsFreeOfNul(bytes)) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root);
  // The outcome is judged by root alone: it stays null when nothing could be parsed.
  if (!root) return std::nullopt;
  // The result is held in a variable so that the tree is freed on success, failure and stop alike.
  auto v = stopped(keepGoing) ? std::nullopt : fromNode(root, 0, keepGoing);
  plist_free(root);
  return v;
}

Data Value::toPlist(PlistFormat format) const {
  // The library's binary writer takes time that grows with the square of a large dictionary.
  if (format == PlistFormat::Binary) return plist::binaryPlist(*this);
  plist_t root = toNode(*this);
  char* out = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &out, &length);
  // The text is copied because `out` belongs to the library's allocation and is freed next.
  Data d(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + length);
  std::free(out);
  plist_free(root);
  return d;
}

}  // namespace platform
