#pragma once
// Addresses as people write them: a scheme in any case (schemes are case-insensitive, RFC 3986
// section 3.1), blanks left in the path or query, a host with a port and no scheme in front.
#include <optional>
#include <string>

namespace platform {

// The scheme that `text` begins with (a letter, then letters, digits, "+", "-" or ".", then
// ":"), in lower case; nullopt when it begins with none.
std::optional<std::string> leadingScheme(const std::string& text);

// For a text that begins with a scheme and "//": the address it names, its scheme in lower case
// and each blank written "%20". nullopt for any other text.
std::optional<std::string> addressWithScheme(const std::string& text);

// A host name or IPv4 address, ":" and a port number, then the end, "/", "?" or "#":
// "localhost:8080/x", "127.0.0.1:80".
bool beginsWithHostAndPort(const std::string& text);

// `text` with each blank written "%20".
std::string blanksEncoded(const std::string& text);

}  // namespace platform
