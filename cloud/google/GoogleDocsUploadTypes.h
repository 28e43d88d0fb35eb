#pragma once
// What an upload to Google Docs is sent as, by the file's extension: a MIME type and the kind of
// entry it becomes.
#include <optional>
#include <string>
#include <string_view>

namespace tandor {

struct GoogleDocsUploadType {
  std::string mimeType;
  std::string entryKind;  // "document", "spreadsheet", "presentation", "pdf" or "file"
};

// The extension (any case) looked up in the upload table; nullopt outside it.
std::optional<GoogleDocsUploadType> googleDocsUploadTypeForExtension(std::string_view extension);

// The MIME type of a file outside the table, when nothing better is known.
inline constexpr const char* kFallbackUploadMimeType = "application/brisling";

}  // namespace tandor
