/*
 * Stores pictures as numbered files in a folder, which is the album's only state. Saving checks
 * the bytes, creates the folder if needed, counts the files there to pick a starting number and
 * steps past names already taken. Listing reads the folder afresh each time.
 */
#include "platform/services/PhotoAlbum.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/ui/Image.h"

namespace platform {
namespace {

const char* extensionOf(const Data& bytes) {
  auto starts = [&](std::initializer_list<unsigned char> magic) {
    // The size test comes first, so input shorter than the signature is not read past its end.
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](unsigned char m, auto b) { return m == static_cast<unsigned char>(b); });
  };
  if (starts({0x89, 'P', 'N', 'G'})) return "png";
  if (starts({0xFF, 0xD8})) return "jpg";
  if (starts({'G', 'I', 'F'})) return "gif";
  return nullptr;
}

}  // namespace

std::filesystem::path PhotoAlbum::folder() { return AppFolders::home() / "PhotoAlbum"; }

std::optional<std::filesystem::path> PhotoAlbum::writeImageToSavedPhotosAlbum(const Data& bytes) {
  const char* extension = extensionOf(bytes);
  auto image = Image::withData(bytes);
  // A GIF is taken by its header; PNG and JPEG must decode in full.
  if (!extension || !image || (std::string(extension) != "gif" && image->pixels().isEmpty())) return std::nullopt;
  std::error_code ec;
  // The error is not checked here; without a folder the write below fails and gives nullopt.
  std::filesystem::create_directories(folder(), ec);
  // The count is only a first guess: with IMG_0001.png and IMG_0003.png present it starts at 3,
  // finds that PNG name taken and uses 4.
  for (int number = static_cast<int>(savedPhotos().size()) + 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.%s", number, extension);
    auto path = folder() / name;
    if (std::filesystem::exists(path, ec)) continue;
    if (!writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      return std::nullopt;
    }
    return path;
  }
}

std::vector<std::filesystem::path> PhotoAlbum::savedPhotos() {
  std::vector<std::filesystem::path> photos;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
    if (entry.is_regular_file(ec)) photos.push_back(entry.path());
  }
  // Directory order is unspecified. The zero padding makes name order match number order up to
  // 9999.
  std::sort(photos.begin(), photos.end());
  return photos;
}

}  // namespace platform
