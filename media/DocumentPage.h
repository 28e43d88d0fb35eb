#pragma once
// What the player's web view is given for a local document: the file itself, a page made of it
// (its PDF pages or TIFF picture drawn as pictures, its text), or nothing when it cannot be shown.
// Reads and draws the file: off the main thread.
#include <functional>
#include <string>

#include "media/DocumentDisplay.h"

namespace tandor {

struct DocumentPage {
  enum class Kind { File, Made, CannotShow };
  Kind kind = Kind::CannotShow;
  std::string html;  // the page made, for Made
};

// Pages of a PDF are drawn this many pixels wide; the first kMostPdfPagesShown are shown.
inline constexpr int kDocumentPageWidth = 1200;
inline constexpr int kMostPdfPagesShown = 30;
// A picture of more pixels (8192 x 8192) is not handed to the web engine, which shows nothing
// for it; a TIFF picture is decoded up to the still-picture decoder's own limit.
inline constexpr long long kMostShownPicturePixels = 1LL << 26;
// Text files larger than this are not shown.
inline constexpr long long kMostShownTextBytes = 8LL << 20;

// `wanted` answers false once the page is no longer wanted: a long one stops early (its result
// is then of no use).
DocumentPage makeDocumentPage(const std::string& path, DocumentDisplay display, const std::function<bool()>& wanted);

}  // namespace tandor
