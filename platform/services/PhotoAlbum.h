#pragma once
// The saved-photos album: a folder ("PhotoAlbum" in the home folder). Only bytes that decode as
// a picture (PNG, JPEG or GIF) are saved, each as a new numbered file written atomically.
// Main thread only (pictures decode there).
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class PhotoAlbum {
 public:
  static std::filesystem::path folder();
  // The saved file, or nullopt when the bytes are no picture or could not be written.
  static std::optional<std::filesystem::path> writeImageToSavedPhotosAlbum(const Data& bytes);
  // The album's files, oldest first.
  static std::vector<std::filesystem::path> savedPhotos();
};

}  // namespace platform
