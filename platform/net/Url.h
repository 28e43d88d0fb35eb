#pragma once
// An absolute URL split into its parts (libcurl's URL parser), and the resolution of a
// reference against it (RFC 3986, section 5). Parsing never throws.
#include <optional>
#include <string>

namespace platform {

class Url {
 public:
  static std::optional<Url> parse(const std::string& text);

  const std::string& string() const { return text_; }
  const std::string& scheme() const { return scheme_; }  // lower case
  const std::string& host() const { return host_; }      // lower case
  std::optional<int> port() const { return port_; }      // only when the text names one
  const std::string& path() const { return path_; }      // "/" when empty
  const std::string& query() const { return query_; }    // without "?"
  const std::string& fragment() const { return fragment_; }
  const std::string& user() const { return user_; }
  // "scheme://host:port", the port written out even where it is the scheme's own: two URLs
  // with the same origin may share credentials.
  std::string origin() const;

  // The absolute URL that `reference` (absolute, network-path, absolute-path or relative)
  // names when read against this URL; nullopt when the result is not a valid URL.
  // Scheme, user info, host and port carry over wherever the reference does not name its own.
  std::optional<Url> resolve(const std::string& reference) const;
  // The origin of a URL text, empty when it is not a valid URL.
  static std::string originOf(const std::string& text);

 private:
  std::string text_, scheme_, host_, path_, query_, fragment_, user_;
  std::optional<int> port_;
};

}  // namespace platform
