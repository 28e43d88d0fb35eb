/*
 * Maps a file extension to the MIME type and entry kind an upload is sent with, by scanning one
 * fixed table from the top.
 */
#include "cloud/google/GoogleDocsUploadTypes.h"

#include <array>

#include "platform/foundation/Text.h"

namespace tandor {

namespace {

struct Row {
  const char* extension;
  const char* mimeType;
  const char* entryKind;
};

// Extensions are lower case without a dot, because the lookup lowers only the text it is given and
// compares whole strings. Keep the count equal to the rows: a surplus row does not compile, while
// a missing one leaves a null extension for the comparison to read.
constexpr std::array<Row, 22> kUploadTable = {{
    {"csv", "text/csv", "document"},
    {"doc", "application/msword", "document"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "document"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet", "spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text", "document"},
    {"pps", "application/vnd.ms-powerpoint", "presentation"},
    {"ppt", "application/vnd.ms-powerpoint", "presentation"},
    {"rtf", "application/rtf", "document"},
    {"sxw", "application/vnd.sun.xml.writer", "document"},
    {"txt", "text/plain", "document"},
    {"xls", "application/vnd.ms-excel", "spreadsheet"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "spreadsheet"},
    {"jpg", "image/jpeg", "document"},
    {"jpeg", "image/jpeg", "document"},
    {"png", "image/png", "document"},
    {"bmp", "image/bmp", "document"},
    {"gif", "image/gif", "document"},
    {"html", "text/html", "document"},
    {"htm", "text/html", "document"},
    {"tsv", "text/tab-separated-values", "document"},
    {"tab", "text/tab-separated-values", "document"},
    {"pdf", "application/pdf", "pdf"},
}};

}  // namespace

// For example, "XLSX" is lowered to "xlsx" and gives the spreadsheet pair, while ".xlsx" with its
// dot matches no row and gives nullopt.
std::optional<GoogleDocsUploadType> googleDocsUploadTypeForExtension(std::string_view extension) {
  std::string lower = platform::text::toLower(std::string(extension));
  for (const Row& row : kUploadTable) {
    if (lower == row.extension) return GoogleDocsUploadType{row.mimeType, row.entryKind};
  }
  return std::nullopt;
}

}  // namespace tandor
