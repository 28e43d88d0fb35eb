#pragma once
// The plain text of an RTF document, as UTF-8: paragraphs and line breaks become line feeds,
// tabs stay tabs, escaped characters (code page 1252 bytes, Unicode numbers) are decoded, and
// what is not running text (font, colour and style tables, document information, pictures,
// headers and footers, field instructions, any group marked "\*") is left out. Groups nested
// deeper than kMostRtfGroupDepth end the text there.
#include <string>
#include <string_view>

namespace tandor {

inline constexpr int kMostRtfGroupDepth = 256;

std::string plainTextOfRtf(std::string_view rtf);

}  // namespace tandor
