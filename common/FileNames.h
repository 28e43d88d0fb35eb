#pragma once
// Rules on file names as texts: extensions, names hidden from listings, preview-image names
// and byte counts for people.
#include <optional>
#include <string>
#include <string_view>

namespace tandor::filenames {

// The text after the last "." (not lower-cased); nullopt when there is no "." or it ends the name.
std::optional<std::string> extension(std::string_view name);

// Bookkeeping files that listings leave out: names starting with ".", previews, preview-failure
// markers, property lists and the ad client's "admob_app_open". Names alone: a write on its way
// or a copy set aside of such a file is hidden with it by the file lists, which know the
// program's saved files.
bool isHidden(std::string_view name);

// The preview image kept beside a media file: "<name>.qmpreview.jpg".
std::string previewName(std::string_view mediaName);

// "%8.0f bytes", "%8.1f Kb", "%8.1f Mb" or "%8.1f Gb", dividing in single precision.
std::string formattedSize(float bytes);

}  // namespace tandor::filenames

namespace tandor::filenames {

// A name taken from elsewhere (a cloud service's title) as exactly one entry of a folder: "/" and
// NUL become "_", and an empty name, "." and ".." become underscores, so that no path made from
// it leads outside the folder.
std::string safeFileName(std::string_view title);

}  // namespace tandor::filenames
