/*
 * Turns text handed over by other applications into an address to load. One path strips the
 * product's schemes and decides from the untouched text whether a session is wanted; the other
 * accepts http and https addresses and leaves the rewriting to the platform. Both answer nullopt
 * for text that isn't theirs, and neither keeps state.
 */
#include "shell/ProductSchemes.h"

#include <array>

#include "platform/net/AddressText.h"

namespace tandor {

namespace {

// In the order in which they are removed.
constexpr std::array<const char*, 8> kSchemeTexts = {"vantor://",    "vantorflash://", "vantoreduflash://",
                                                     "vantoredu://", "vantorpub://",   "dorvel://",
                                                     "orinoq://",    "orinoqflash://"};
constexpr std::array<const char*, 3> kSchemeWords = {"vantor", "dorvel", "orinoq"};
constexpr std::array<const char*, 3> kSessionPrefixes = {"vantorflash", "vantoreduflash", "orinoqflash"};

template <std::size_t N>
bool beginsWithAny(const std::string& text, const std::array<const char*, N>& prefixes) {
  for (const char* prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

void removeAll(std::string& text, const std::string& part) {
  // The search resumes at the cut, and each round shortens the text, so the loop ends.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::optional<SchemeAddress> addressForProductScheme(const std::string& text) {
  if (!beginsWithAny(text, kSchemeWords)) return std::nullopt;
  SchemeAddress result;
  result.address = text;
  for (const char* scheme : kSchemeTexts) removeAll(result.address, scheme);
  if (!result.address.starts_with("http")) result.address = "http://" + result.address;
  // Tests text because result.address has lost its scheme by now.
  result.startsSession = beginsWithAny(text, kSessionPrefixes);
  return result;
}

std::optional<std::string> handedOverWebAddress(const std::string& text) {
  auto scheme = platform::leadingScheme(text);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return platform::addressWithScheme(text);
}

}  // namespace tandor
