#include "media/RtfText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/foundation/Text.h"

namespace tandor {

namespace {

// Code page 1252 at 0x80-0x9F (0 where it has no character); Latin-1 elsewhere.
constexpr std::array<char32_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A word from this list silences the rest of its group, and groups opened inside it inherit that.
constexpr std::string_view kSkippedDestinations[] = {"fonttbl",
                                                     "colortbl",
                                                     "stylesheet",
                                                     "info",
                                                     "pict",
                                                     "header",
                                                     "headerl",
                                                     "headerr",
                                                     "headerf",
                                                     "footer",
                                                     "footerl",
                                                     "footerr",
                                                     "footerf",
                                                     "fldinst",
                                                     "object",
                                                     "listtable",
                                                     "listoverridetable",
                                                     "rsidtbl",
                                                     "generator",
                                                     "themedata",
                                                     "colorschememapping",
                                                     "latentstyles",
                                                     "datastore",
                                                     "xmlnstbl",
                                                     "filetbl",
                                                     "revtbl",
                                                     "bkmkstart",
                                                     "bkmkend"};

struct CharacterWord {
  std::string_view word;
  char32_t character;
};
constexpr CharacterWord kCharacterWords[] = {{"emdash", 0x2014},   {"endash", 0x2013}, {"bullet", 0x2022},
                                             {"lquote", 0x2018},   {"rquote", 0x2019}, {"ldblquote", 0x201C},
                                             {"rdblquote", 0x201D}};

// Empty places in the table become U+FFFD: 0x93 gives U+201C, but 0x81 gives U+FFFD. Bytes outside
// the table's range already equal their code points.
char32_t fromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    char32_t c = kCp1252High[byte - 0x80];
    return c ? c : 0xFFFD;
  }
  return byte;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The settings a brace group copies from its parent; changes made inside it are gone once it
// closes.
struct Group {
  bool skipped = false;
  int unicodeSkip = 1;  // characters after "\u" that stand in for it (\ucN)
};

class RtfReader {
 public:
  // The bottom group holds the settings for text outside all braces, so group() has an element to
  // return from the start.
  explicit RtfReader(std::string_view rtf) : in_(rtf) { groups_.push_back(Group{}); }

  std::string read() {
    while (pos_ < in_.size()) {
      char c = in_[pos_++];
      switch (c) {
        case '{':
          // Bounds the stack on input that keeps opening braces; the text gathered so far is still
          // returned.
          if (groups_.size() >= static_cast<std::size_t>(kMostRtfGroupDepth)) return out_;
          groups_.push_back(groups_.back());
          break;
        case '}':
          // A surplus closing brace is ignored, because popping the bottom group would leave
          // group() nothing to refer to.
          if (groups_.size() > 1) groups_.pop_back();
          break;
        case '\\': controlWord(); break;
        case '\r':
        case '\n': break;
        default: text(fromCp1252(static_cast<unsigned char>(c)));
      }
    }
    return out_;
  }

 private:
  Group& group() { return groups_.back(); }

  void text(char32_t c) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (!group().skipped) platform::text::appendUtf8(out_, c);
  }

  void controlWord() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      controlSymbol(c);
      return;
    }
    std::size_t start = pos_;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    bool hasNumber = false;
    bool negative = false;
    long number = 0;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
      hasNumber = true;
      // Once the number has reached 1000000, further digits are consumed but not added, which
      // prevents overflow: 12345678 is read as 1234567.
      if (number < 1000000) number = number * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (negative) number = -number;
    // One space after a word merely ends it and is swallowed; a second one is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    applyWord(word, hasNumber, number);
  }

  void controlSymbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}': text(static_cast<unsigned char>(c)); break;
      case '~': text(0xA0); break;
      case '_': text(0x2011); break;
      case '*': group().skipped = true; break;
      case '\'': {
        // Two hex digits; an escape cut short shows nothing.
        int value = 0, digits = 0;
        // Stops at the first character that is not a hex digit and leaves it in the input, so
        // after a lone 4 an x is still read as text.
        while (digits < 2 && pos_ < in_.size() && hexValue(in_[pos_]) >= 0) {
          value = value * 16 + hexValue(in_[pos_++]);
          ++digits;
        }
        if (digits == 2) text(fromCp1252(static_cast<unsigned char>(value)));
        break;
      }
      case '\r':
      case '\n':
        text('\n');  // an escaped line end is a paragraph
        break;
      default: break;  // "\-" (optional hyphen) and the rest show nothing
    }
  }

  void applyWord(std::string_view word, bool hasNumber, long number) {
    for (std::string_view skipped : kSkippedDestinations) {
      if (word == skipped) {
        group().skipped = true;
        return;
      }
    }
    if (word == "par" || word == "line" || word == "row" || word == "sect" || word == "page") {
      text('\n');
    } else if (word == "tab" || word == "cell") {
      text('\t');
    } else if (word == "uc" && hasNumber) {
      group().unicodeSkip = static_cast<int>(std::max(0L, number));
    } else if (word == "u" && hasNumber) {
      // Numbers above 32767 may be written as negative 16-bit values: -3913 becomes 61623, which
      // is U+F0B7.
      long code = number < 0 ? number + 65536 : number;
      pendingSkip_ = 0;
      text(code > 0 && code < 0x110000 ? static_cast<char32_t>(code) : 0xFFFD);
      pendingSkip_ = group().unicodeSkip;
    } else {
      // Words found nowhere here, such as formatting commands, leave no trace in the text.
      for (const auto& [name, character] : kCharacterWords) {
        if (word == name) text(character);
      }
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::vector<Group> groups_;
  int pendingSkip_ = 0;
  std::string out_;
};

}  // namespace

std::string plainTextOfRtf(std::string_view rtf) { return RtfReader(rtf).read(); }

}  // namespace tandor
