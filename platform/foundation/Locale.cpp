/*
 * Derives language and country from one identifier: the override if set, else the first non-empty
 * environment variable, else en_US. Nothing is cached, so a changed override shows at the next
 * query.
 */
#include "platform/foundation/Locale.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::mutex localeMutex;
std::string overrideIdentifier;

std::string identifier() {
  {
    std::lock_guard lock(localeMutex);
    if (!overrideIdentifier.empty()) return overrideIdentifier;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, and the next one is tried.
    if (v && *v) return v;
  }
  return "en_US";
}

// "en_US.UTF-8@euro" -> {"en", "US"}
std::pair<std::string, std::string> parts() {
  std::string id = identifier();
  id = id.substr(0, id.find_first_of(".@"));
  auto underscore = id.find('_');
  // Without an underscore the position is npos, and substr then takes the whole text as the
  // language.
  std::string language = id.substr(0, underscore);
  std::string country = underscore == std::string::npos ? "" : id.substr(underscore + 1);
  for (auto& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // "C.UTF-8" is cut to "C", lowered to "c" and ends here as "en" with an empty country.
  if (language.empty() || language == "c" || language == "posix") language = "en";
  return {language, country};
}
}  // namespace

std::optional<std::string> Locale::countryCode() {
  auto country = parts().second;
  // A numeric region such as the 419 in "es_419" gives nullopt.
  if (country.size() != 2 || !std::isalpha(static_cast<unsigned char>(country[0])) ||
      !std::isalpha(static_cast<unsigned char>(country[1]))) {
    return std::nullopt;
  }
  return country;
}

std::string Locale::languageCode() { return parts().first; }

void Locale::setOverride(const std::string& id) {
  std::lock_guard lock(localeMutex);
  overrideIdentifier = id;
}

}  // namespace platform
