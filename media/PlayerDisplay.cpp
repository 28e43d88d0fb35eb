/*
 * Decides by the item's ending alone, testing movie suffixes first, then document formats;
 * whatever matches neither goes to the media engine. Matching is case-sensitive, hence lower-cased
 * input.
 */
#include "media/PlayerDisplay.h"

#include "common/CommonUtils.h"

namespace tandor {

bool playsInMoviePlayer(std::string_view item) {
  for (std::string_view suffix : {".mp4", ".m4p", ".mov", ".mpv", ".m4v"}) {
    if (item.ends_with(suffix)) return true;
  }
  return false;
}

PlayerDisplay playerDisplayFor(std::string_view item) {
  if (playsInMoviePlayer(item)) return PlayerDisplay::MoviePlayer;
  if (CommonUtils::isDocumentFormat(item)) return PlayerDisplay::Document;
  return PlayerDisplay::MediaEngine;
}

}  // namespace tandor
