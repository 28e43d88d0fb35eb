#pragma once
// The MIME table: 150 (type, extension) pairs whose order matters, since the first match wins
// in both directions. Extensions have no dot; "t,tr,roff" is one extension; three types have
// no "/".
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tandor::mime {

struct MimeTypeEntry {
  std::string_view type;
  std::string_view extension;
};

std::span<const MimeTypeEntry> table();

// The type of the first entry whose extension equals `extension` exactly (case-sensitive),
// else "application/" and the extension.
std::string typeForExtension(std::string_view extension);

// The extension of the first entry whose type occurs anywhere in a Content-Type value.
std::optional<std::string> extensionForContentType(std::string_view contentType);

}  // namespace tandor::mime
