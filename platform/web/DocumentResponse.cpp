#include "platform/web/DocumentResponse.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/net/PercentEncoding.h"

namespace platform {

namespace {

std::string lowerTrimmed(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  auto first = text.find_first_not_of(" \t");
  auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The value of `name` among the header's parameters (quoted or not), or nullopt.
std::optional<std::string> parameter(const std::string& header, const std::string& name) {
  std::size_t at = 0;
  while ((at = header.find(';', at)) != std::string::npos) {
    ++at;
    std::size_t equals = header.find('=', at);
    if (equals == std::string::npos) return std::nullopt;
    if (lowerTrimmed(header.substr(at, equals - at)) != name) continue;
    std::size_t start = header.find_first_not_of(" \t", equals + 1);
    if (start == std::string::npos) return std::string();
    if (header[start] != '"') {
      std::size_t end = header.find(';', start);
      std::string value = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
      return value.substr(0, value.find_last_not_of(" \t") + 1);
    }
    std::string value;
    for (std::size_t i = start + 1; i < header.size() && header[i] != '"'; ++i) {
      if (header[i] == '\\' && i + 1 < header.size()) ++i;
      value.push_back(header[i]);
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> dispositionFileName(const HttpHeaders& headers) {
  auto header = findHeader(headers, "Content-Disposition");
  if (!header) return std::nullopt;
  std::optional<std::string> name;
  // filename*=charset'language'percent-encoded
  if (auto extended = parameter(*header, "filename*")) {
    auto quote = extended->find('\'', extended->find('\'') + 1);
    if (quote != std::string::npos && lowerTrimmed(extended->substr(0, extended->find('\''))) == "utf-8") {
      name = percentDecode(extended->substr(quote + 1));
    }
  }
  if (!name || name->empty()) name = parameter(*header, "filename");
  if (!name) return std::nullopt;
  return plainFileName(*name);
}

std::optional<std::string> plainFileName(const std::string& name) {
  // A name is never a path: only its last part counts.
  auto slash = name.find_last_of("/\\");
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return last;
}

HttpHeaders decodedBodyHeaders(const HttpHeaders& headers) {
  bool encoded = findHeader(headers, "Content-Encoding").has_value();
  HttpHeaders decoded = headers;
  std::erase_if(decoded, [encoded](const auto& h) {
    return strcasecmp(h.first.c_str(), "Content-Encoding") == 0 ||
           strcasecmp(h.first.c_str(), "Transfer-Encoding") == 0 ||
           (encoded && strcasecmp(h.first.c_str(), "Content-Length") == 0);
  });
  return decoded;
}

bool isShownAsPage(const HttpHeaders& headers) {
  if (auto disposition = findHeader(headers, "Content-Disposition")) {
    if (lowerTrimmed(*disposition).starts_with("attachment")) return false;
  }
  std::string type = lowerTrimmed(findHeader(headers, "Content-Type").value_or(""));
  type = lowerTrimmed(type.substr(0, type.find(';')));
  if (type.empty() || type.starts_with("text/")) return true;
  static const std::array<const char*, 13> shown = {"application/xhtml+xml",
                                                    "application/xml",
                                                    "application/json",
                                                    "application/javascript",
                                                    "image/png",
                                                    "image/jpeg",
                                                    "image/gif",
                                                    "image/webp",
                                                    "image/bmp",
                                                    "image/svg+xml",
                                                    "image/x-icon",
                                                    "image/vnd.microsoft.icon",
                                                    "image/avif"};
  return std::find(shown.begin(), shown.end(), type) != shown.end();
}

}  // namespace platform
