/*
 * Chooses how a document is shown by comparing the end of its name with lists of suffixes; a name
 * that matches none of them gives CannotShow.
 */
#include "media/DocumentDisplay.h"

#include <initializer_list>

namespace tandor {

namespace {

bool endsWithAny(std::string_view name, std::initializer_list<std::string_view> suffixes) {
  for (std::string_view suffix : suffixes) {
    if (name.ends_with(suffix)) return true;
  }
  return false;
}

}  // namespace

// The comparison is case-sensitive and the name is taken as it comes: "a.pdf" gives PdfPages,
// while "A.PDF" would fall through to CannotShow.
DocumentDisplay documentDisplayFor(std::string_view lowerName) {
  if (endsWithAny(lowerName, {".htm", ".html", ".xml", ".txt", ".svg"})) return DocumentDisplay::WebPage;
  if (endsWithAny(lowerName, {".jpg", ".jpeg", ".jfif", ".jif", ".jpe", ".gif", ".png", ".bmp"})) {
    return DocumentDisplay::Picture;
  }
  if (lowerName.ends_with(".pdf")) return DocumentDisplay::PdfPages;
  if (endsWithAny(lowerName, {".tif", ".tiff"})) return DocumentDisplay::TiffPicture;
  if (endsWithAny(lowerName, {".csv", ".tab"})) return DocumentDisplay::Text;
  if (lowerName.ends_with(".rtf")) return DocumentDisplay::RichText;
  return DocumentDisplay::CannotShow;
}

}  // namespace tandor
