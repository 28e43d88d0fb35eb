/*
 * Turns the text of an HTTP date into a platform::Date, or nullopt when it fits none of three
 * layouts. parseHttpDate trims the text and hands it to rfc1123, asctime and rfc850 in turn; each
 * makes its own Reader, which eats the text from the left, and gathers the numbers in a Fields.
 * Reading settles the layout; toDate then checks the ranges and counts the seconds since 1970
 * through daysFromCivil. The separators and the place of the year tell the forms apart, so a text
 * fits at most one of them.
 */
#include "browser/cache/HttpDate.h"

#include <strings.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/foundation/Text.h"

namespace tandor {
namespace {

// Order matters: Reader::month returns the index plus one, so "Nov" at index 10 is month 11.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
struct Zone {
  std::string_view name;
  int offsetMinutes;
};
// Reader::zone takes the first name that the text starts with, so "UTC" must stand before "UT";
// otherwise "UTC" would match as "UT" and leave a "C" behind.
constexpr std::array<Zone, 11> kZones = {{{"GMT", 0},
                                          {"UTC", 0},
                                          {"UT", 0},
                                          {"EST", -300},
                                          {"EDT", -240},
                                          {"CST", -360},
                                          {"CDT", -300},
                                          {"MST", -420},
                                          {"MDT", -360},
                                          {"PST", -480},
                                          {"PDT", -420}}};

// Days from 1 January 1970 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years run from March to February here, which puts the leap day last; January and February
  // therefore count with the year before.
  year -= month <= 2;
  // An era is 400 years, or 146097 days. Taking off 399 makes the division round down for negative
  // years, which keeps yearOfEra within 0 to 399.
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months count from March as 0, so January is 10 and (153 * 10 + 2) / 5 = 306 days precede it.
  // For March the -3 is added as an unsigned number and the sum wraps round to 0.
  unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 days lie between 1 March of year 0 and 1 January 1970. For that January day: era 4,
  // yearOfEra 369, dayOfEra 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; toDate checks that before it calls.
unsigned daysInMonth(std::int64_t year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The size is compared first because a string_view need not end in a null, and strncasecmp could
  // otherwise read past its end.
  return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Reads one form's fields off the text, left to right; any miss makes the whole form fail.
class Reader {
 public:
  // Keeps a view and no copy, so the text must outlive the Reader.
  explicit Reader(std::string_view text) : rest_(text) {}

  bool atEnd() const { return rest_.empty(); }

  bool literal(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  // One blank or more.
  bool blanks() {
    std::size_t n = 0;
    while (n < rest_.size() && (rest_[n] == ' ' || rest_[n] == '\t')) ++n;
    rest_.remove_prefix(n);
    return n > 0;
  }
  // Stops after maxDigits even if more digits follow; those stay for the next step, which then
  // fails on them. With too few digits nothing is consumed. The small limits used here (at most 4)
  // keep `value` far from overflow.
  std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (n < maxDigits && n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9')
      value = value * 10 + (rest_[n++] - '0');
    if (n < minDigits) return std::nullopt;
    rest_.remove_prefix(n);
    return value;
  }
  // A weekday, abbreviated or in full; its value is not checked against the date.
  bool weekday() {
    for (std::string_view name : kWeekdays) {
      // The full name is tried first, so that "Sunday" is not cut to "Sun" with "day" left over.
      // "Thurs" matches as "Thu", and the "rs" then fails the caller's next step.
      std::string_view chosen = startsWithIgnoringCase(rest_, name) ? name : name.substr(0, 3);
      if (startsWithIgnoringCase(rest_, chosen)) {
        rest_.remove_prefix(chosen.size());
        return true;
      }
    }
    return false;
  }
  std::optional<unsigned> month() {
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (startsWithIgnoringCase(rest_, kMonths[i])) {
        rest_.remove_prefix(kMonths[i].size());
        return static_cast<unsigned>(i + 1);
      }
    }
    return std::nullopt;
  }
  // The zone's offset from GMT in minutes.
  std::optional<int> zone() {
    for (const Zone& zone : kZones) {
      if (startsWithIgnoringCase(rest_, zone.name)) {
        rest_.remove_prefix(zone.name.size());
        // A further offset is looked for just after the names that stand for GMT itself:
        // "GMT+0130" gives 90. After "EST" any remaining text is left, and the caller's atEnd()
        // turns it down.
        if (zone.offsetMinutes != 0 || rest_.empty()) return zone.offsetMinutes;
        return offset(true).value_or(0);
      }
    }
    return offset(false);
  }

 private:
  // "+hhmm", or after a zone name also "+hh" and "+hh:mm".
  std::optional<int> offset(bool afterName) {
    if (rest_.empty() || (rest_.front() != '+' && rest_.front() != '-')) return std::nullopt;
    int sign = rest_.front() == '-' ? -1 : 1;
    rest_.remove_prefix(1);
    auto hours = number(2, 2);
    if (!hours) return std::nullopt;
    bool colon = literal(':');
    std::optional<int> minutes = number(2, 2);
    // "GMT+02" ends after the hours and means 120 minutes. A colon promises minutes, so "+02:"
    // does not get this default.
    if (!minutes && !colon && afterName && rest_.empty()) minutes = 0;
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 60 + *minutes);
  }

  std::string_view rest_;
};

// zoneMinutes stays 0, that is GMT, for the asctime form, which carries no zone.
struct Fields {
  std::int64_t year = 0;
  unsigned month = 0;
  int day = 0, hour = 0, minute = 0, second = 0, zoneMinutes = 0;
};

std::optional<platform::Date> toDate(const Fields& f) {
  // The month is tested before daysInMonth uses it as an index. 29 February passes in 2000 but not
  // in 1900, and a leap second written as ":60" is turned down.
  if (f.month < 1 || f.month > 12 || f.day < 1 || static_cast<unsigned>(f.day) > daysInMonth(f.year, f.month) ||
      f.hour > 23 || f.minute > 59 || f.second > 59) {
    return std::nullopt;
  }
  std::int64_t days = daysFromCivil(f.year, f.month, static_cast<unsigned>(f.day));
  // The zone is subtracted to get from local time to GMT: 08:49:37 EST has -300 minutes, which
  // adds 18000 s and gives 13:49:37 GMT.
  std::int64_t seconds = days * 86400 + f.hour * 3600 + f.minute * 60 + f.second - f.zoneMinutes * 60;
  return platform::Date{static_cast<double>(seconds)};
}

// "HH:mm:ss"
bool readTime(Reader& r, Fields& f) {
  // Reads the layout alone: "25:00:00" gets through here and is refused by toDate. The fields are
  // set once the three numbers have been read.
  auto hour = r.number(1, 2);
  if (!hour || !r.literal(':')) return false;
  auto minute = r.number(2, 2);
  if (!minute || !r.literal(':')) return false;
  auto second = r.number(2, 2);
  if (!second) return false;
  f.hour = *hour;
  f.minute = *minute;
  f.second = *second;
  return true;
}

bool readZone(Reader& r, Fields& f) {
  auto zone = r.zone();
  if (!zone) return false;
  f.zoneMinutes = *zone;
  return true;
}

// EEE, dd MMM yyyy HH:mm:ss z
std::optional<platform::Date> rfc1123(std::string_view text) {
  Reader r(text);
  Fields f;
  if (!r.weekday() || !r.literal(',') || !r.blanks()) return std::nullopt;
  auto day = r.number(1, 2);
  if (!day || !r.blanks()) return std::nullopt;
  auto month = r.month();
  if (!month || !r.blanks()) return std::nullopt;
  auto year = r.number(4, 4);
  if (!year || !r.blanks() || !readTime(r, f) || !r.blanks() || !readZone(r, f) || !r.atEnd()) return std::nullopt;
  f.year = *year;
  f.month = *month;
  f.day = *day;
  return toDate(f);
}

// EEE MMM d HH:mm:ss yyyy
std::optional<platform::Date> asctime(std::string_view text) {
  Reader r(text);
  Fields f;
  if (!r.weekday() || !r.blanks()) return std::nullopt;
  auto month = r.month();
  if (!month || !r.blanks()) return std::nullopt;
  // asctime pads a one-digit day with a second space ("Nov  6"), which blanks() has already taken.
  auto day = r.number(1, 2);
  if (!day || !r.blanks() || !readTime(r, f) || !r.blanks()) return std::nullopt;
  auto year = r.number(4, 4);
  if (!year || !r.atEnd()) return std::nullopt;
  f.year = *year;
  f.month = *month;
  f.day = *day;
  return toDate(f);
}

// The year of a two-digit year: the one within the 80 years before and the 20 after `now`.
std::int64_t fullYear(int twoDigits, platform::Date now) {
  // Rounding down matters before 1970, where a cast alone would round towards zero and name the
  // day after. The first guess for the year can miss in either direction, since years average more
  // than 365 days; the two loops correct it.
  auto days = static_cast<std::int64_t>(std::floor(now.secondsSince1970 / 86400));
  // Civil year of `days` (enough precision for the window: the year of 1 January is checked).
  std::int64_t year = 1970 + days / 365;
  while (daysFromCivil(year, 1, 1) > days) --year;
  while (daysFromCivil(year + 1, 1, 1) <= days) ++year;
  // The window is the 100 years from year - 80 to year + 19, so two digits name exactly one year
  // in it. With 2024 as the current year it starts at 1944: 94 gives 1994, while 30 gives 1930,
  // which is too early and becomes 2030.
  std::int64_t start = year - 80;
  std::int64_t candidate = start - start % 100 + twoDigits;
  if (candidate < start) candidate += 100;
  return candidate;
}

// EEEE, dd-MMM-yy HH:mm:ss z
std::optional<platform::Date> rfc850(std::string_view text, platform::Date now) {
  Reader r(text);
  Fields f;
  if (!r.weekday() || !r.literal(',') || !r.blanks()) return std::nullopt;
  auto day = r.number(1, 2);
  if (!day || !r.literal('-')) return std::nullopt;
  auto month = r.month();
  if (!month || !r.literal('-')) return std::nullopt;
  auto year = r.number(2, 2);
  if (!year || !r.blanks() || !readTime(r, f) || !r.blanks() || !readZone(r, f) || !r.atEnd()) return std::nullopt;
  f.year = fullYear(*year, now);
  f.month = *month;
  f.day = *day;
  return toDate(f);
}

}  // namespace

std::optional<platform::Date> parseHttpDate(std::string_view text, platform::Date now) {
  // The Readers look into this string, so it has to live until the last form has been tried.
  std::string trimmed = platform::text::trimWhitespaceAndNewlines(text);
  if (auto date = rfc1123(trimmed)) return date;
  if (auto date = asctime(trimmed)) return date;
  return rfc850(trimmed, now);
}

}  // namespace tandor
