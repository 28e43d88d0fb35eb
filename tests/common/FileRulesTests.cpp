// Rules on texts: base64, data-image addresses, names, the MIME table, document groups, sizes.
#include <gtest/gtest.h>

#include <numeric>

#include "common/CommonUtils.h"

using namespace tandor;
using platform::Data;

namespace {
// Built from a view, so the terminating NUL is not part of the data.
Data bytes(std::string_view s) { return Data(s.begin(), s.end()); }
}  // namespace

TEST(Base64Test, DecodesPaddingVariantsAndRejectsForeignCharacters) {
  // Blanks, tabs, line breaks and form feeds are skipped wherever they stand: "TW Fu\r\n\tTQ\f=="
  // is read as "TWFuTQ==", which gives "Man" and then "M". An unpadded "TWE" holds 18 bits, so it
  // yields two bytes and the last two bits are dropped.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"Zm9vYmFy", "foobar"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWE", "Ma"},  // padding may be left out
      {"TQ", "M"},
      {"TWFuT", "Man"},  // a lone last character makes no byte
      {"TW Fu\r\n\tTQ\f==", "ManM"},
      {"T===", std::nullopt},  // "=" after one character of a group
      {"TWFuT=", std::nullopt},
      {"T*Fu", std::nullopt},
      {"TWFu*", std::nullopt},
      {"TW-_", std::nullopt},  // the URL-safe alphabet is not accepted
      {"TW\xC3\xA9", std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    auto decoded = CommonUtils::decodeBase64WithString(input);
    // Converted to text so that a failure prints legibly; a refused input stays nullopt and is not
    // mixed up with an empty result.
    EXPECT_EQ(decoded ? std::optional(std::string(decoded->begin(), decoded->end())) : std::nullopt, expected) << input;
  }
}

TEST(Base64Test, EncodesRfc4648VectorsAndRoundTripsEveryByte) {
  // "f" is 01100110: the first six bits are 25, "Z", and the last two filled up with zeros are 32,
  // "g", then two "=" complete the group.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) EXPECT_EQ(CommonUtils::base64EncodedString(bytes(plain)), encoded);

  Data all(256);
  // Each byte value from 0 to 255 occurs once. As 256 is 85 groups of three and one byte over, the
  // padded ending is covered too.
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(CommonUtils::decodeBase64WithString(CommonUtils::base64EncodedString(all)), all);
}

TEST(DataImageTest, TakesThePictureAfterBase64) {
  // The marker may stand after other text; the address need not begin with it.
  EXPECT_TRUE(CommonUtils::isImageTextType("see data:image/gif;base64,R0lG"));
  EXPECT_FALSE(CommonUtils::isImageTextType("http://example.com/image.png"));

  // An empty picture counts as none here, although the decoder itself turns an empty text into
  // empty data.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"data:image/png;base64,TWFu", "Man"},         {"data:image/png;base64,", std::nullopt},
      {"data:image/png;base64,T*", std::nullopt},    {"data:image/png,TWFu", std::nullopt},
      {"data:text/plain;base64,TWFu", std::nullopt},
  };
  for (const auto& [address, expected] : cases) {
    auto picture = CommonUtils::imageTextFile(address);
    EXPECT_EQ(picture ? std::optional(std::string(picture->begin(), picture->end())) : std::nullopt, expected)
        << address;
  }
}

TEST(FileNameTest, ExtensionsHiddenNamesAndPreviews) {
  // The case of the extension is kept, and a dot with nothing after it gives no extension at all.
  // A leading dot counts like another, so ".downloads" has the extension "downloads".
  const std::pair<const char*, std::optional<std::string>> extensions[] = {
      {"archive.tar.gz", "gz"}, {"Movie.MP4", "MP4"}, {".downloads", "downloads"}, {"name.", std::nullopt},
      {"name", std::nullopt},   {"", std::nullopt},   {"v1.2/readme", "2/readme"},  // the last "." of the whole text
  };
  for (const auto& [name, expected] : extensions) EXPECT_EQ(CommonUtils::getFileExtension(name), expected) << name;

  // Names are hidden for a leading dot, for certain endings, or as an exact match:
  // "admob_app_open" is hidden but "admob_app_open.mp4" is not.
  for (const char* hidden :
       {".downloads", "a.mp4.qmpreview.jpg", "a.mp4.previewfailed", "webviews.plist", "admob_app_open"}) {
    EXPECT_TRUE(CommonUtils::isFileHidden(hidden)) << hidden;
  }
  // A name of the form of a save on its way is a person's file by its name alone (the file lists
  // hide such a name only beside one of the program's files).
  for (const char* shown : {"movie.mp4", "admob_app_open.mp4", "plist.txt", "preview.jpg", "notes.tmp-draft",
                            "notes.txt.tmp-1-17", "a.tmp-12", "a.tmp-x-2"}) {
    EXPECT_FALSE(CommonUtils::isFileHidden(shown)) << shown;
  }

  // The ending is added to the full name, extension included, and is one that isFileHidden hides,
  // so previews stay out of sight.
  EXPECT_EQ(CommonUtils::previewFilename("Downloads/clip.mp4"), "Downloads/clip.mp4.qmpreview.jpg");
  // The slash is part of the result, so it can be put straight behind a folder path; the name
  // after it starts with a dot.
  EXPECT_EQ(CommonUtils::newDocsFolder(), "/.quilmnewdocs");
}

TEST(MimeTypeTest, FirstMatchOfTheTableWinsAndTheComparisonIsExact) {
  auto table = CommonUtils::getContentExtension();
  // ASSERT, since front and back below need a table that is not empty. Order matters in this table
  // because the first matching entry decides.
  ASSERT_EQ(table.size(), 150u);
  EXPECT_EQ(table.front().type, "application/octet-stream");
  EXPECT_EQ(table.back().extension, "oth");

  // Exact comparison makes "DOC" and "doc" different entries with different types. In
  // "page.t,tr,roff" the text after the dot is matched as one extension and not split at the
  // commas. A name without an extension gets the general binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"manual.pdf", "application/pdf"},
      {"LETTER.DOC", "application/DOC"},
      {"letter.doc", "application/msword"},
      {"letter.docx", "application/msword"},
      {"chart.otc", "application/vnd.oasis.opendocument.chart-template"},
      {"page.t,tr,roff", "application/x-troff"},
      {"archive.tar.gz", "x-gzip"},
      {"script.jsu", "application/x-javascript;charset"},
      {"clip.mkv", "application/mkv"},
      {"README", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(CommonUtils::getMimeType(name), type) << name;
}

namespace {
// The lists are compared as vectors, so the order of the formats counts as well as their presence.
const std::vector<std::string> kWordExports{"doc", "docx", "pdf", "rtf", "txt"};
const std::vector<std::string> kSpreadsheetExports{"xls", "xlsx", "pdf", "csv"};
const std::vector<std::string> kPresentationExports{"ppt", "pptx", "pdf"};
const std::vector<std::string> kDrawingExports{"pdf", "bmp", "emf", "eps", "gif", "jpg", "pct",
                                               "pbm", "png", "ppm", "svg", "swf", "tif", "wmf"};

struct DocumentCase {
  const char* name;
  // The groups overlap: "Report.ODT" is both an open document and a word document.
  bool openDocument, pdf, word, spreadsheet;
  // nullopt marks a name that is no document, for which no export list is offered.
  std::optional<std::vector<std::string>> exports;
};
}  // namespace

TEST(DocumentFormatTest, GroupsAndExportFormats) {
  // Only the last extension decides, in either case of letters, so "odt.mp4" belongs to no group
  // and neither does a bare "pdf" without a dot. Drawings in "odg" form count as word documents.
  const DocumentCase cases[] = {
      {"Report.ODT", true, false, true, false, kWordExports},
      {"drawing.odg", true, false, true, false, kWordExports},
      {"page.htm", false, false, true, false, kWordExports},
      {"notes.txt", false, false, true, false, kWordExports},
      {"budget.ods", true, false, false, true, kSpreadsheetExports},
      {"data.CSV", false, false, false, true, kSpreadsheetExports},
      {"deck.pptx", false, false, false, false, kPresentationExports},
      {"slides.otp", true, false, false, false, kPresentationExports},
      {"manual.pdf", false, true, false, false, kDrawingExports},
      {"photo.jpeg", false, false, false, false, kDrawingExports},
      {"archive.zip", false, false, false, false, std::nullopt},
      {"pdf", false, false, false, false, std::nullopt},
      {"odt.mp4", false, false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommonUtils::isOpenDocumentFormat(c.name), c.openDocument) << c.name;
    EXPECT_EQ(CommonUtils::isPDFFormat(c.name), c.pdf) << c.name;
    EXPECT_EQ(CommonUtils::isWordFormat(c.name), c.word) << c.name;
    EXPECT_EQ(CommonUtils::isSpreadsheetFormat(c.name), c.spreadsheet) << c.name;
    // Presentations and images have no check of their own above, so the export list is what tells
    // them apart from other files.
    EXPECT_EQ(CommonUtils::isDocumentFormat(c.name), c.exports) << c.name;
  }
}

TEST(DocumentFormatTest, ImageExtensionMayOccurAnywhere) {
  // The extension is searched for in the whole text without regard to case, so a query or a
  // further ending behind it does no harm. The dot is required: a bare "jpg" below is no image.
  for (const char* image : {"a.png", "http://cdn/x/PHOTO.JPG?w=200", "thumb.gif.part"}) {
    EXPECT_TRUE(CommonUtils::isImageExtension(image)) << image;
  }
  for (const char* other : {"scan.tif", "jpg", "movie.mp4"})
    EXPECT_FALSE(CommonUtils::isImageExtension(other)) << other;
}

TEST(FormattedSizeTest, UnitsAndFieldWidth) {
  // The number is right-aligned in eight places. The unit is chosen before rounding: 1048575 is
  // still below one Mb, is 1023.999 Kb, and so prints as "1024.0 Kb". Gb is the largest unit, so
  // 5e12 bytes stay at 4656.6 Gb.
  const std::pair<float, const char*> cases[] = {
      {0, "       0 bytes"},       {1023, "    1023 bytes"},    {1024, "     1.0 Kb"},
      {1536, "     1.5 Kb"},       {1048575, "  1024.0 Kb"},    {1048576, "     1.0 Mb"},
      {1610612736, "     1.5 Gb"}, {1073741824, "     1.0 Gb"}, {5e12f, "  4656.6 Gb"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(CommonUtils::formattedSize(size), text) << size;
}
