/*
 * Derives a local file name for a download from its address and makes it fit to be one folder
 * entry. The address alone is tried first; a name without a dot is completed from the Content-Type
 * of a HEAD request, which blocks the caller. Whatever comes out passes through the character
 * filter last. Picking a variant that is not yet taken is a separate step left to the caller.
 */
#include "common/DownloadFilename.h"

#include "common/MimeTypes.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PercentEncoding.h"

namespace tandor::downloads {
namespace text = platform::text;

namespace {
constexpr std::string_view kDataImage = "data:image";
constexpr std::string_view kEscapedSlash = "%2F";
constexpr std::string_view kTypePrefixes[] = {"text/",        "video/",   "audio/", "image/",
                                              "application/", "message/", "model/"};

// Cuts at the first ";" and drops the scheme: "data:image/png;base64,..." becomes "data:image/png"
// and then "image.png".
std::string dataImageName(std::string_view address) {
  auto semicolon = address.find(';');
  if (semicolon == std::string_view::npos) return "download";
  return "image." + text::replaceAll(address.substr(0, semicolon), "data:image/", "");
}

// The Content-Type of the address's HEAD answer, when a successful answer names one.
std::optional<std::string> contentTypeOf(std::string_view address) {
  platform::HttpRequest request;
  request.url = std::string(address);
  request.method = "HEAD";
  auto result = platform::HttpClient::performSynchronously(request);
  if (result.error || !result.response.isSuccess()) return std::nullopt;
  return result.response.header("Content-Type");
}
}  // namespace

std::optional<std::string> nameFromAddress(std::string_view address) {
  if (address.find(kDataImage) != std::string_view::npos) return dataImageName(address);

  auto slash = address.rfind('/');
  auto escapedSlash = address.rfind(kEscapedSlash);
  size_t start;
  if (slash == std::string_view::npos && escapedSlash == std::string_view::npos) return std::nullopt;
  // The later of the two separators wins: in "x/a%2Fb.txt" the escaped slash comes after the plain
  // one, so the name starts behind its three characters and is "b.txt".
  if (escapedSlash == std::string_view::npos || (slash != std::string_view::npos && slash > escapedSlash)) {
    start = slash + 1;
  } else {
    start = escapedSlash + kEscapedSlash.size();
  }
  if (start >= address.size()) return std::nullopt;

  auto name = platform::percentDecode(address.substr(start));
  if (!name) return std::nullopt;
  // The question mark is looked for after decoding, so an escaped one also cuts the name:
  // "clip.mp4%3Fid=7" gives "clip.mp4".
  if (auto question = name->rfind('?'); question != std::string::npos) {
    name = platform::percentDecode(std::string_view(*name).substr(0, question));
  }
  return name;
}

std::optional<std::string> completeWithContentType(const std::string& name, std::string_view contentType) {
  if (auto extension = mime::extensionForContentType(contentType)) return name + "." + *extension;
  for (auto prefix : kTypePrefixes) {
    if (contentType.find(prefix) == std::string_view::npos) continue;
    // With no table entry, "text/x-foo; charset=utf-8" for "notes" first gives "notes.x-foo;
    // charset=utf-8", and the cut at the semicolon leaves "notes.x-foo".
    std::string completed = name + "." + text::replaceAll(contentType, prefix, "");
    auto semicolon = completed.rfind(';');
    if (semicolon == std::string::npos) return completed;
    return platform::percentDecode(std::string_view(completed).substr(0, semicolon));
  }
  return name;
}

// Each character is judged against what has been kept so far, not against the input: "../a..b"
// loses both leading dots, turns the slash into "_" and keeps one inner dot, giving "_a.b".
std::optional<std::string> safeFileName(std::string_view name) {
  std::string safe;
  for (char c : name) {
    if (c == '/' || c == '\0') c = '_';
    // No "..", and no leading "." that would hide the download from the file lists.
    if (c == '.' && (safe.empty() || safe.back() == '.')) continue;
    safe.push_back(c);
  }
  if (safe.empty()) return std::nullopt;
  return safe;
}

std::string freeVariant(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  // Only the last dot starts the extension: "a.tar.gz" gives "a.tar-2.gz", and ".profile" has none
  // and gives ".profile-2".
  auto dot = name.rfind('.');
  if (dot == 0) dot = std::string::npos;  // a leading dot starts no extension
  std::string stem = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  // The loop ends only when `taken` answers false, so it must do so for some number.
  for (unsigned n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + extension;
    if (!taken(candidate)) return candidate;
  }
}

std::optional<std::string> downloadFilename(std::string_view address) {
  auto name = nameFromAddress(address);
  if (!name) return std::nullopt;
  // A data-image address can yield the dotless name "download"; this flag keeps it from causing a
  // HEAD request.
  bool isDataImage = address.find(kDataImage) != std::string_view::npos;
  if (!isDataImage && name->find('.') == std::string::npos) {
    if (auto contentType = contentTypeOf(address)) name = completeWithContentType(*name, *contentType);
    if (!name) return std::nullopt;
  }
  return safeFileName(*name);
}

}  // namespace tandor::downloads
