#pragma once
// The current locale's language and country, from LC_ALL, LC_MESSAGES or LANG ("en_US.UTF-8").
#include <optional>
#include <string>

namespace platform {

class Locale {
 public:
  // Two capital letters ("US"), or nullopt when the locale names no country.
  static std::optional<std::string> countryCode();
  // Lower-case language code ("en"); "en" when the locale names none.
  static std::string languageCode();
  // Tests and the program may fix the locale ("de_DE"); an empty text returns to the environment.
  static void setOverride(const std::string& identifier);
};

}  // namespace platform
