#pragma once
// File tokens travel between components in their serialized form; this makes the token of the
// kind that form names again.
#include <memory>
#include <string_view>

#include "files/tokens/FileToken.h"

namespace tandor {

// The token of `serialized`, by its first field: "localfile", "dropbox", "box" or "gdocs";
// nullptr for any other text or a form with too few fields.
std::shared_ptr<FileToken> fileTokenFromSerialized(std::string_view serialized);

}  // namespace tandor
