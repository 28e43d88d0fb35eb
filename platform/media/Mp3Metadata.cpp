/*
 * Opens the file as an FFmpeg container, gathers the tags in the table's order, then the attached
 * pictures in stream order, and closes it.
 */
#include "platform/media/Mp3Metadata.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace platform {

std::vector<MetadataItem> readCommonMetadata(const std::string& path) {
  AVFormatContext* format = nullptr;
  // A failed open frees the context itself and leaves nothing to close.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
  std::vector<MetadataItem> items;
  static constexpr std::pair<const char*, const char*> kTags[] = {
      {"album", kMetadataAlbumName}, {"artist", kMetadataArtist}, {"title", kMetadataTitle}};
  for (const auto& [tag, commonKey] : kTags) {
    // Flags of 0 match the whole key, ignoring case; a missing tag adds no item.
    if (const AVDictionaryEntry* entry = av_dict_get(format->metadata, tag, nullptr, 0)) {
      items.push_back({commonKey, std::string(entry->value), std::nullopt});
    }
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0) continue;
    const auto* bytes = stream->attached_pic.data;
    items.push_back({kMetadataArtwork, std::nullopt, Data(bytes, bytes + stream->attached_pic.size)});
  }
  avformat_close_input(&format);
  return items;
}

}  // namespace platform
