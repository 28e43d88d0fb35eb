/*
 * Reads numbers out of text, formats, splits and joins strings, and converts between UTF-8, UTF-16
 * and Latin-1. The number readers share skipBlanks and stop at the first character that does not
 * fit, with intValue built on integerValue and floatValue on doubleValue. Both conversions to
 * UTF-8 end in appendUtf8, which does the encoding. utf8ToUtf16 and isValidUtf8 apply the same
 * rules for well-formed text, but the first replaces what breaks them and the second refuses the
 * whole text.
 */
#include "platform/foundation/Text.h"

#include <locale.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace platform::text {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of `s` that reads as a decimal floating-point number.
std::string_view floatPrefix(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // A lone sign or dot is no number; "5." and ".5" both are, as digits on either side of the dot
  // count.
  if (digits == 0) return {};
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // The exponent is taken only once a digit follows it, so "2e+" reads as "2" and "2e+3" whole.
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return s.substr(0, i);
}
}  // namespace

std::int64_t integerValue(std::string_view s) {
  s = skipBlanks(s);
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    int digit = s[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. At 922337203685477580 a next
    // digit 7 still fits, because (INT64_MAX - 7) / 10 is that same number; an 8 lowers the limit
    // by one and overflows. INT64_MIN written out therefore takes the overflow path too, and comes
    // back exact.
    if (value > (INT64_MAX - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  if (overflow) return negative ? INT64_MIN : INT64_MAX;
  return negative ? -value : value;
}

int intValue(std::string_view s) {
  auto v = integerValue(s);
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

double doubleValue(std::string_view s) {
  auto prefix = floatPrefix(skipBlanks(s));
  if (prefix.empty()) return 0;
  // from_chars takes a leading minus but not a plus.
  if (prefix.front() == '+') prefix.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return prefix.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return result.ec == std::errc() ? value : 0;
}

float floatValue(std::string_view s) { return static_cast<float>(doubleValue(s)); }

bool boolValue(std::string_view s) {
  s = skipBlanks(s);
  if (s.empty()) return false;
  char c = s[0];
  // The first letter alone decides, so "yes" and "Tuesday" are both true; other text falls to its
  // leading number.
  if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
  return integerValue(s) != 0;
}

std::optional<std::uint32_t> scanHex(std::string_view s) {
  s = skipBlanks(s);
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  std::uint64_t value = 0;
  size_t digits = 0;
  for (char c : s) {
    int d;
    if (isDigit(c))
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    // Capped at each digit, so the 64-bit product cannot overflow however long the text is:
    // "1FFFFFFFF" gives 0xFFFFFFFF.
    value = std::min<std::uint64_t>(value * 16 + d, UINT32_MAX);
    ++digits;
  }
  // Digits are counted after the prefix, so "0x" alone gives nullopt.
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string format(const char* fmt, ...) {
  // printf's numeric output follows LC_NUMERIC; the uselocale C locale keeps it a dot.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // uselocale changes the calling thread only; the previous locale must be put back before
  // returning.
  locale_t previous = uselocale(cLocale);
  va_list args;
  va_start(args, fmt);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the writing pass keeps the
  // original.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? n : 0, '\0');
  // The extra byte is for the terminator, which lands on the string's own closing null.
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  va_end(args);
  uselocale(previous);
  return out;
}

std::vector<std::string> split(std::string_view s, std::string_view separator) {
  std::vector<std::string> parts;
  // An empty separator is found at every position without moving `start`, so the loop below would
  // never end.
  if (separator.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  size_t start = 0;
  while (true) {
    size_t at = s.find(separator, start);
    // The rest is added even when empty: "a,,b" gives "a", "", "b", "a," gives "a", "", and empty
    // text gives one empty part.
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string trimWhitespaceAndNewlines(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  // Inserted text is not searched again, so replacing "a" by "aa" in "aa" gives "aaaa" and ends.
  return join(split(s, from), to);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string toLower(std::string_view s) {
  std::string out(s);
  // The cast matters: a negative char passed to tolower is undefined.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string toUpper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char c = byte(i);
    char32_t cp;
    size_t len;
    if (c < 0x80)
      cp = c, len = 1;
    else if ((c & 0xE0) == 0xC0)
      cp = c & 0x1F, len = 2;
    else if ((c & 0xF0) == 0xE0)
      cp = c & 0x0F, len = 3;
    else if ((c & 0xF8) == 0xF0)
      cp = c & 0x07, len = 4;
    else
      cp = 0xFFFD, len = 0;
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point for each sequence length, indexed by `len`. It catches overlong forms:
    // C0 80 decodes to 0, below 0x80.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is passed over, so a good character after a broken sequence is kept: E2 82
      // 41 gives U+FFFD twice, then "A".
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, make D83D and the lower ten, 0x200, make
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Only a high surrogate directly followed by a low one forms a pair; any other surrogate, also
    // a high one at the very end, becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

void appendUtf8(std::string& out, char32_t code) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    // U+20AC splits into 2, 02 and 2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  // Two bytes are the most a Latin-1 character takes, as U+00FF lies below 0x800.
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) appendUtf8(out, byte);
  return out;
}

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto lead = static_cast<std::uint8_t>(s[i]);
    size_t length;
    std::uint32_t minimum, code;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end is refused
    // without reading past it.
    if (i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<std::uint8_t>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string escapeHTML(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // One pass over the input, so the ampersand of an inserted entity is not escaped again.
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace platform::text
