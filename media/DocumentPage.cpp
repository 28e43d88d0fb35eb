/*
 * Turns a local document into what the web view loads: the file itself, or an HTML page that
 * carries its pictures or text inside it. makeDocumentPage picks a helper by the display kind, and
 * the helpers that build a page wrap their result with page(). A helper that cannot read, draw or
 * accept the file returns a default DocumentPage, whose kind is CannotShow, so the caller has only
 * the kind to test.
 */
#include "media/DocumentPage.h"

#include <filesystem>
#include <optional>

#include "media/PdfPages.h"
#include "media/PngPictures.h"
#include "media/RtfText.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"
#include "platform/media/StillPicture.h"

namespace tandor {

namespace text = platform::text;

namespace {

constexpr const char* kPicturesStyle =
    "body{margin:0;background:#404040}"
    "img{display:block;max-width:100%;height:auto;margin:0 auto 8px auto;background:#fff}"
    "p{color:#fff;font:16px sans-serif;margin:12px}";
constexpr const char* kTextStyle =
    "body{margin:0;background:#fff}"
    "pre{margin:8px;font:14px monospace;white-space:pre-wrap;overflow-wrap:anywhere}";

// The body goes in as markup and is not escaped here, so callers escape any text before they pass
// it.
std::string page(const char* style, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>" + std::string(style) + "</style></head><body>" +
         body + "</body></html>";
}

// The data URL puts the picture into the page itself, so no file has to lie beside it; base64
// turns 3 bytes into 4 characters.
std::string pngImage(const std::string& png) {
  return "<img src=\"data:image/png;base64," + platform::base64::encode(png) + "\">";
}

DocumentPage made(std::string html) { return DocumentPage{DocumentPage::Kind::Made, std::move(html)}; }

std::optional<std::string> readText(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Asked before reading, so that an oversized file is not loaded into memory first. Exactly
  // 8388608 bytes still pass.
  if (ec || size > static_cast<std::uintmax_t>(kMostShownTextBytes)) return std::nullopt;
  std::optional<platform::Data> bytes = platform::readFile(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

DocumentPage pdfPage(const std::string& path, const std::function<bool()>& wanted) {
  std::optional<PdfPagePictures> pages = drawPdfPages(path, kDocumentPageWidth, kMostPdfPagesShown, wanted);
  if (!pages) return {};
  std::string body;
  for (const std::string& png : pages->pngs) body += pngImage(png);
  const int shown = static_cast<int>(pages->pngs.size());
  // With 30 pages drawn of 42, the note names pages 31 to 42.
  if (shown < pages->pageCount) {
    body += "<p>" +
            text::escapeHTML(text::replaceAll(
                text::replaceAll(platform::localized("Pages %1 to %2 are not shown."), "%1", std::to_string(shown + 1)),
                "%2", std::to_string(pages->pageCount))) +
            "</p>";
  }
  return made(page(kPicturesStyle, body));
}

DocumentPage tiffPage(const std::string& path) {
  auto still = platform::StillPicture::open(path);
  if (!still || still->width() <= 0 || still->height() <= 0 ||
      static_cast<long long>(still->width()) * still->height() > platform::StillPicture::kMaxDecodedPixels) {
    return {};
  }
  std::optional<platform::Picture> picture =
      still->nextPicture([](platform::UprightSize upright) { return upright; }, platform::PixelLayout::RGBA);
  std::optional<std::string> png = picture ? pngOfPicture(*picture) : std::nullopt;
  if (!png) return {};
  return made(page(kPicturesStyle, pngImage(*png)));
}

DocumentPage picturePage(const std::string& path) {
  auto still = platform::StillPicture::open(path);
  // The picture is opened only for its size, and the product is taken as long long because 65536 x
  // 65536 does not fit a 32-bit int.
  if (!still || still->width() <= 0 || still->height() <= 0 ||
      static_cast<long long>(still->width()) * still->height() > kMostShownPicturePixels) {
    return {};
  }
  return DocumentPage{DocumentPage::Kind::File, {}};
}

DocumentPage textPage(const std::string& path, bool rich) {
  std::optional<std::string> bytes = readText(path);
  if (!bytes) return {};
  // Latin-1 has a character for each byte value, so text that is not valid UTF-8 can still be
  // shown.
  std::string shown = rich ? plainTextOfRtf(*bytes) : text::isValidUtf8(*bytes) ? *bytes : text::latin1ToUtf8(*bytes);
  return made(page(kTextStyle, "<pre>" + text::escapeHTML(shown) + "</pre>"));
}

}  // namespace

DocumentPage makeDocumentPage(const std::string& path, DocumentDisplay display, const std::function<bool()>& wanted) {
  switch (display) {
    case DocumentDisplay::WebPage: return DocumentPage{DocumentPage::Kind::File, {}};
    case DocumentDisplay::Picture: return picturePage(path);
    case DocumentDisplay::PdfPages: return pdfPage(path, wanted);
    case DocumentDisplay::TiffPicture: return tiffPage(path);
    case DocumentDisplay::Text: return textPage(path, false);
    case DocumentDisplay::RichText: return textPage(path, true);
    case DocumentDisplay::CannotShow: break;
  }
  return {};
}

}  // namespace tandor
