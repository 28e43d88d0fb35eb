#pragma once
// What the media library is given to open for a content address. FFmpeg's file protocol takes
// a path as it is and does not undo percent escapes, so a "file://" address (whose path has
// blanks, brackets and non-ASCII letters escaped) becomes the file's own path; any other
// address (a plain path, "http://", "https://") goes as it is.
#include <string>

namespace platform {

std::string mediaInputOf(const std::string& contentURL);

// The local path a content address names: the path itself, the decoded path of a "file://"
// address on this machine (no host, or "localhost"; the scheme in any case, query and fragment
// left off), or empty for any other address.
std::string localPathOf(const std::string& contentURL);

}  // namespace platform
