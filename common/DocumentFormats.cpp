/*
 * Sorts documents by the ending of their name into overlapping groups and tells which export
 * formats each group offers. The group tests and the export lookup run through one helper that
 * lower-cases the name and tries a table of endings in turn; the picture test instead searches the
 * whole text. The tables are compile-time constants, so nothing is shared or changed between
 * calls.
 */
#include "common/DocumentFormats.h"

#include <span>

#include "platform/foundation/Text.h"

namespace tandor::documents {
namespace text = platform::text;

namespace {
using Extensions = std::span<const std::string_view>;

constexpr std::string_view kOpenDocument[] = {".odt", ".ott", ".ods", ".ots", ".odp", ".otp", ".odg", ".otg"};
constexpr std::string_view kPDF[] = {".pdf"};
constexpr std::string_view kWord[] = {".odt",  ".odg", ".ott",  ".docx", ".xml", ".doc",
                                      ".docm", ".htm", ".html", ".rtf",  ".txt"};
constexpr std::string_view kSpreadsheet[] = {".ods", ".ots", ".xlsx", ".xls", ".xlt",
                                             ".dif", ".dbf", ".slk",  ".csv", ".tab"};
constexpr std::string_view kPresentation[] = {".odp", ".otp", ".pptx", ".ppsx", ".potm", ".ppt", ".pps", ".pot"};
constexpr std::string_view kDrawing[] = {".odg", ".otg", ".htm",  ".pdf",  ".swf",  ".bmp", ".dot", ".emf",
                                         ".eps", ".gif", ".jpg",  ".jpeg", ".jfif", ".jif", ".jpe", ".met",
                                         ".pbm", ".pct", ".pict", ".pgm",  ".png",  ".ppm", ".ras", ".svg",
                                         ".svm", ".tif", ".tiff", ".wmf",  ".xpm"};
constexpr std::string_view kImage[] = {".jpg", ".gif", ".jpeg", ".png", ".bmp"};

// Only the name is lower-cased, so table entries have to be lower case themselves and keep their
// dot: "Plan.ODT" becomes "plan.odt" and matches ".odt", while "myodt" matches nothing.
bool endsWithAny(std::string_view name, Extensions extensions) {
  std::string lower = text::toLower(name);
  for (auto extension : extensions) {
    if (text::endsWith(lower, extension)) return true;
  }
  return false;
}

constexpr std::string_view kWordExports[] = {"doc", "docx", "pdf", "rtf", "txt"};
constexpr std::string_view kSpreadsheetExports[] = {"xls", "xlsx", "pdf", "csv"};
constexpr std::string_view kPresentationExports[] = {"ppt", "pptx", "pdf"};
constexpr std::string_view kDrawingExports[] = {"pdf", "bmp", "emf", "eps", "gif", "jpg", "pct",
                                                "pbm", "png", "ppm", "svg", "swf", "tif", "wmf"};

struct ExportGroup {
  Extensions extensions;
  Extensions exports;
};

// The order decides for endings found in several groups. "sketch.odg" stands in both the word and
// the drawing table and gets the word exports, because that row comes first; "report.pdf" stands
// only in the drawing table and gets the image formats.
constexpr ExportGroup kExportGroups[] = {
    {kWord, kWordExports},
    {kSpreadsheet, kSpreadsheetExports},
    {kPresentation, kPresentationExports},
    {kDrawing, kDrawingExports},
};
}  // namespace

bool isOpenDocumentFormat(std::string_view name) { return endsWithAny(name, kOpenDocument); }
bool isPDFFormat(std::string_view name) { return endsWithAny(name, kPDF); }
bool isWordFormat(std::string_view name) { return endsWithAny(name, kWord); }
bool isSpreadsheetFormat(std::string_view name) { return endsWithAny(name, kSpreadsheet); }

std::optional<std::vector<std::string>> exportFormats(std::string_view name) {
  for (const auto& group : kExportGroups) {
    // The result is a fresh copy of the strings, so a caller may change it without touching the
    // tables.
    if (endsWithAny(name, group.extensions))
      return std::vector<std::string>(group.exports.begin(), group.exports.end());
  }
  return std::nullopt;
}

bool isImageExtension(std::string_view nameOrAddress) {
  std::string lower = text::toLower(nameOrAddress);
  for (auto extension : kImage) {
    if (lower.find(extension) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tandor::documents
