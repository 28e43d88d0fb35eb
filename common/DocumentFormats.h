#pragma once
// File-type tests by name (never by content): the document groups and the export formats that
// the document viewer offers for each group.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandor::documents {

// Each test lower-cases the name and looks at how it ends.
bool isOpenDocumentFormat(std::string_view name);
bool isPDFFormat(std::string_view name);
bool isWordFormat(std::string_view name);
bool isSpreadsheetFormat(std::string_view name);

// The export formats (extensions without dots) of the first group that the name belongs to,
// trying word processing, spreadsheet, presentation, then drawing and image; nullopt for none.
std::optional<std::vector<std::string>> exportFormats(std::string_view name);

// Whether a picture extension (.jpg .gif .jpeg .png .bmp) occurs anywhere in the lower-cased
// name or address, so that "photo.jpg?size=2" counts.
bool isImageExtension(std::string_view nameOrAddress);

}  // namespace tandor::documents
