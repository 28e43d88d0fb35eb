/*
 * Walks two version texts side by side, cuts a whole run of digits out of both wherever both stand
 * on a digit, and lets the first difference decide. That order, together with two stored values,
 * tells whether an update is demanded.
 */
#include "browser/model/VersionGate.h"

#include <cctype>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

namespace tandor {

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The digit run starting at `at`, without its leading zeros; `at` moves past it.
std::string digitRun(const std::string& text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  // The last digit stays even when it is a zero: "007" gives "7" and "000" gives "0".
  std::size_t first = start;
  while (first + 1 < at && text[first] == '0') ++first;
  return text.substr(first, at - first);
}

}  // namespace

// Numbers stay text, so a run of any length cannot overflow. "1.10" against "1.9": "1" and "."
// match, then "10" is longer than "9", so the answer is 1.
int compareDigitRuns(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      auto left = digitRun(a, i);
      auto right = digitRun(b, j);
      // Without leading zeros the longer run is the larger number.
      if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
      if (int order = left.compare(right); order != 0) return order < 0 ? -1 : 1;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // A text that goes on after the other ends is the larger: "1.0" is above "1".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool updateRequired(const std::string& bundleVersion, const std::optional<std::string>& latest,
                    const std::optional<std::string>& update) {
  // A missing value demands nothing, and an equal version passes.
  return latest && update && *update == "YES" && compareDigitRuns(bundleVersion, *latest) < 0;
}

bool versionUpgradeRequired() {
  auto& defaults = platform::UserDefaults::standard();
  return updateRequired(platform::Bundle::infoString("CFBundleVersion"), defaults.stringForKey("v"),
                        defaults.stringForKey("update"));
}

}  // namespace tandor
