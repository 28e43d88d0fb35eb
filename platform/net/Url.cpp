#include "platform/net/Url.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "platform/foundation/Text.h"

namespace platform {
namespace {
struct UrlHandleDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string part(CURLU* u, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(u, which, &value, 0) != CURLUE_OK || !value) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

// A URI reference cut into the five components of RFC 3986, appendix B. An absent component
// (no "scheme:", no "//", no "?", no "#") differs from an empty one.
struct UriParts {
  std::optional<std::string> scheme, authority;
  std::string path;
  std::optional<std::string> query, fragment;
};

UriParts splitReference(std::string_view s) {
  UriParts r;
  if (auto hash = s.find('#'); hash != std::string_view::npos) {
    r.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  if (auto question = s.find('?'); question != std::string_view::npos) {
    r.query = std::string(s.substr(question + 1));
    s = s.substr(0, question);
  }
  // A scheme is the text before the first ":" when no "/" comes earlier and it is not empty.
  if (auto colon = s.find(':');
      colon != std::string_view::npos && colon > 0 && s.substr(0, colon).find('/') == std::string_view::npos) {
    r.scheme = std::string(s.substr(0, colon));
    s = s.substr(colon + 1);
  }
  if (text::startsWith(s, "//")) {
    s = s.substr(2);
    auto end = s.find('/');
    r.authority = std::string(s.substr(0, end));
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  }
  r.path = std::string(s);
  return r;
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string input) {
  std::string output;
  while (!input.empty()) {
    if (text::startsWith(input, "../")) {
      input.erase(0, 3);
    } else if (text::startsWith(input, "./")) {
      input.erase(0, 2);
    } else if (text::startsWith(input, "/./")) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (text::startsWith(input, "/../") || input == "/..") {
      input = input.size() == 3 ? "/" : input.substr(3);
      auto last = output.rfind('/');
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      auto next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next);
    }
  }
  return output;
}

// RFC 3986, section 5.2.3.
std::string merge(const UriParts& base, const std::string& path) {
  if (base.authority && base.path.empty()) return "/" + path;
  auto slash = base.path.rfind('/');
  return (slash == std::string::npos ? std::string{} : base.path.substr(0, slash + 1)) + path;
}

// RFC 3986, section 5.3.
std::string recompose(const UriParts& r) {
  std::string out;
  if (r.scheme) out += *r.scheme + ":";
  if (r.authority) out += "//" + *r.authority;
  out += r.path;
  if (r.query) out += "?" + *r.query;
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}
}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
  std::unique_ptr<CURLU, UrlHandleDeleter> u(curl_url());
  // The parser reads up to the first NUL only: a text holding one is refused rather than kept
  // whole with its tail unchecked.
  if (!u || text.find('\0') != std::string::npos) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  Url url;
  url.text_ = text;
  url.scheme_ = text::toLower(part(u.get(), CURLUPART_SCHEME));
  url.host_ = text::toLower(part(u.get(), CURLUPART_HOST));
  url.path_ = part(u.get(), CURLUPART_PATH);
  if (url.path_.empty()) url.path_.push_back('/');
  url.query_ = part(u.get(), CURLUPART_QUERY);
  url.fragment_ = part(u.get(), CURLUPART_FRAGMENT);
  url.user_ = part(u.get(), CURLUPART_USER);
  auto port = part(u.get(), CURLUPART_PORT);
  if (!port.empty()) url.port_ = text::intValue(port);
  return url;
}

// RFC 3986, section 5.2.2, on the texts as written, so that the base's authority (user info,
// host and port) carries over unchanged; the result is then parsed to check it.
std::optional<Url> Url::resolve(const std::string& reference) const {
  UriParts base = splitReference(text_);
  UriParts ref = splitReference(reference);
  UriParts target;
  if (ref.scheme) {
    target = ref;
    target.path = removeDotSegments(ref.path);
  } else {
    target.scheme = base.scheme;
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = removeDotSegments(ref.path);
      target.query = ref.query;
    } else {
      target.authority = base.authority;
      if (ref.path.empty()) {
        target.path = base.path;
        target.query = ref.query ? ref.query : base.query;
      } else {
        target.path = removeDotSegments(text::startsWith(ref.path, "/") ? ref.path : merge(base, ref.path));
        target.query = ref.query;
      }
    }
  }
  target.fragment = ref.fragment;
  return parse(recompose(target));
}

std::string Url::origin() const {
  int port = port_.value_or(scheme_ == "https" ? 443 : scheme_ == "http" ? 80 : 0);
  return scheme_ + "://" + host_ + ":" + std::to_string(port);
}

std::string Url::originOf(const std::string& text) {
  auto url = parse(text);
  return url ? url->origin() : std::string();
}

}  // namespace platform
