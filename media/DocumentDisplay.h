#pragma once
// How the player shows a local document, by its lower-cased name: the web engine shows pages,
// plain text and the picture kinds it decodes itself; PDF pages, TIFF pictures, tables of
// comma- or tab-separated text and rich text are first turned into a page of their own; the
// other document kinds cannot be shown here.
#include <string_view>

namespace tandor {

enum class DocumentDisplay {
  WebPage,      // the file itself: HTML, XML, plain text, SVG
  Picture,      // the file itself, once its size is known to be one the engine shows
  PdfPages,     // its pages drawn as pictures
  TiffPicture,  // decoded into a picture
  Text,         // its text, as it is
  RichText,     // the text of its RTF
  CannotShow,
};

DocumentDisplay documentDisplayFor(std::string_view lowerName);

}  // namespace tandor
