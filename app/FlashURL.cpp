#include "app/FlashURL.h"

#include <array>

namespace tandor {

namespace {

// In the order in which they are removed.
constexpr std::array<const char*, 8> kSchemeTexts = {"vantor://",    "vantorflash://", "vantoreduflash://",
                                                     "vantoredu://", "vantorpub://",   "dorvel://",
                                                     "orinoq://",    "orinoqflash://"};

void removeAll(std::string& text, const std::string& part) {
  // The search goes on at the cut, because the text behind it has moved up to that place.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::optional<std::string> sessionAddressForFlashURL(const std::string& url) {
  if (!url.starts_with("vantorflash") && !url.starts_with("vantoreduflash") && !url.starts_with("orinoqflash")) {
    return std::nullopt;
  }
  std::string address = url;
  for (const char* scheme : kSchemeTexts) removeAll(address, scheme);
  if (!address.starts_with("http")) address = "http://" + address;
  return address;
}

}  // namespace tandor
