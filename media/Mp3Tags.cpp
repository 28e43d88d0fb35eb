/*
 * Goes through the metadata items once, then builds the text in the order album, title, artist,
 * whatever their order in the file.
 */
#include "media/Mp3Tags.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace tandor {

namespace {

// Fills the one "%@" of a localised format.
std::string fill(const char* key, const std::string& value) {
  return platform::text::replaceAll(platform::localized(key), "%@", value);
}

}  // namespace

Mp3Tags mp3Tags(const std::vector<platform::MetadataItem>& items) {
  Mp3Tags tags;
  std::optional<std::string> album, artist, title;
  for (const auto& item : items) {
    // An item with data is taken as artwork whatever its key, and its string is not looked at.
    if (item.data) {
      tags.artwork = item.data;
    } else if (item.stringValue && item.commonKey == platform::kMetadataAlbumName) {
      album = item.stringValue;
    } else if (item.stringValue && item.commonKey == platform::kMetadataArtist) {
      artist = item.stringValue;
    } else if (item.stringValue && item.commonKey == platform::kMetadataTitle) {
      title = item.stringValue;
    }
  }
  // An absent tag leaves out its whole line.
  if (album) tags.text += fill("Album:  %@", *album);
  if (title) tags.text += fill("\r\nTitle   :  %@", *title);
  if (artist) tags.text += fill("\r\nArtist  :  %@", *artist);
  return tags;
}

}  // namespace tandor
