#pragma once
// The pages of a PDF file drawn as PNG pictures on white paper (poppler draws them with Cairo).
// Off the main thread: a page takes tens of milliseconds and more.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandor {

struct PdfPagePictures {
  std::vector<std::string> pngs;  // the first pages, in order
  int pageCount = 0;              // of the whole document
};

// Each page `width` pixels wide (fewer for a page so long that it would pass
// kMostPdfPagePixels), at most `mostPages` of them, and no more once `goOn` answers false;
// nullopt when the file cannot be read as a PDF (broken, or locked by a password).
inline constexpr long long kMostPdfPagePixels = 1LL << 24;
std::optional<PdfPagePictures> drawPdfPages(const std::string& path, int width, int mostPages,
                                            const std::function<bool()>& goOn);

}  // namespace tandor
