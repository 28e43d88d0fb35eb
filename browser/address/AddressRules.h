#pragma once
// How typed or suggested text becomes an address: a text that looks like a host or an address
// is loaded (with "http://" in front when it names no scheme), anything else is searched for at
// the search address. Search terms are escaped as one query component, so "&", "=", "#", "?"
// and "+" belong to the term and do not cut the query. A typed script address is refused.
#include <string>

namespace tandor {

struct TypedAddress {
  std::string address;
  bool isSearch = false;
  // A "javascript:" address: neither run in the page nor searched for (address empty).
  bool refused = false;
};

// The search address for `text`: every "http://" and "https://" removed, the rest escaped.
std::string searchAddress(const std::string& searchPrefix, const std::string& text);

// The address bar's Return. A text that begins with a scheme and "//" (in any case) is that
// address, its scheme in lower case and its blanks encoded; so is a host with a port, or
// "localhost", with "http://" in front. A "javascript:" text is refused. Of the rest, a text
// with a blank, or without a ".", is a search, and any other is "http://" and the text.
TypedAddress addressForTypedText(const std::string& text, const std::string& searchPrefix);

// A web suggestion's row address: a text with a "." and no blank is an address (kept when it
// holds "http://" or "https://" anywhere, else "http://" and the text); anything else a search.
std::string suggestionAddress(const std::string& suggestion, const std::string& searchPrefix);

}  // namespace tandor
