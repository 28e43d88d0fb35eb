#pragma once
// The suggestion feed's reply, scanned as text: each `data="…"/>` gives one suggestion, in
// order, with its character references decoded. An empty value ends the scan; a reply that is
// not UTF-8 gives none.
#include <string>
#include <string_view>
#include <vector>

namespace tandor {

std::vector<std::string> suggestionValues(std::string_view reply);

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#NN;" and "&#xHH;" decoded (as UTF-8);
// anything else that begins with "&" is kept as it stands.
std::string decodeCharacterReferences(std::string_view text);

}  // namespace tandor
