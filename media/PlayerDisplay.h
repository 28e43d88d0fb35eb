#pragma once
// Which display shows an item, by the suffix of its lower-cased name or address.
#include <string_view>

namespace tandor {

enum class PlayerDisplay { MoviePlayer, Document, MediaEngine };

PlayerDisplay playerDisplayFor(std::string_view lowerCasedItem);
bool playsInMoviePlayer(std::string_view lowerCasedItem);

}  // namespace tandor
