#pragma once
// A property-list value: null, bool, integer, real, string, data, date, array or dictionary.
// Used for user defaults, keyed archives, notification user info and JSON replies.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;

// A point in calendar time, seconds since 1 January 1970 (UTC).
struct Date {
  double secondsSince1970 = 0;
  bool operator==(const Date&) const = default;
};

class Value {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Date d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  bool isNumber() const { return isBool() || isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  // Coercing readers, as the platform's values answer them: a number reads as its decimal text,
  // a text as its leading number (junk reads as 0). Other types give the neutral value.
  std::int64_t integerValue() const;
  int intValue() const { return static_cast<int>(integerValue()); }
  double doubleValue() const;
  bool boolValue() const;
  // A string, or a number's text; nullopt for other types.
  std::optional<std::string> stringValue() const;

  // Exact accessors: the stored value when the type matches, else the neutral value.
  const std::string& string() const;
  const Data& data() const;
  Date date() const;
  const Array& array() const;
  const Dictionary& dictionary() const;
  Array& mutableArray();            // turns a non-array into an empty array first
  Dictionary& mutableDictionary();  // turns a non-dictionary into an empty dictionary first

  // Dictionary member or nullptr.
  const Value* find(const std::string& key) const;
  // Dictionary member or a null value.
  const Value& operator[](const std::string& key) const;

  bool operator==(const Value& other) const { return v_ == other.v_; }

  // JSON (UTF-8). Parsing never throws; malformed text gives nullopt.
  static std::optional<Value> fromJSON(std::string_view text);
  std::string toJSON(bool pretty = false) const;

  // Property lists, binary or XML. Parsing never throws; malformed bytes give nullopt.
  // `keepGoing`, when given, is asked before and after the library's parse and between the
  // members of every array and dictionary: a parse it stops gives nullopt.
  enum class PlistFormat { Binary, XML };
  static std::optional<Value> fromPlist(const Data& bytes, const std::function<bool()>& keepGoing = {});
  Data toPlist(PlistFormat format = PlistFormat::Binary) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> v_;
};

}  // namespace platform
