#include "platform/net/Url.h"

#include <curl/curl.h>

#include <memory>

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
}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
  std::unique_ptr<CURLU, UrlHandleDeleter> u(curl_url());
  if (!u) return std::nullopt;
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

}  // namespace platform
