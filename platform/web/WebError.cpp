/*
 * Builds the WebError values that a failed load hands to its delegate. Errors come in by three
 * ways: a platform code, a net error name from the engine, or the end of the engine's process. A
 * net error name is first reduced to a platform code, and that code then decides who writes the
 * text: the fixed table, the certificate message that names the server, or a sentence that keeps
 * the engine's name. The lookup tables are constant and built at first use, so calls share no
 * changing state and need no order.
 */
#include "platform/web/WebError.h"

#include <map>

#include "platform/net/Url.h"

namespace platform {

namespace {

// Returned by reference to one static map, so iterators from separate calls can be compared, as
// webError() does. kWebErrorUnknown has no entry here.
const std::map<int, std::string>& descriptions() {
  static const std::map<int, std::string> texts = {
      {kWebErrorCancelled, "cancelled"},
      {kWebErrorTimedOut, "The request timed out."},
      {kWebErrorCannotFindHost, "A server with the specified hostname could not be found."},
      {kWebErrorCannotConnectToHost, "Could not connect to the server."},
      {kWebErrorNetworkConnectionLost, "The network connection was lost."},
      {kWebErrorNotConnectedToInternet, "The Internet connection appears to be offline."},
      {kWebErrorServerCertificateUntrusted,
       "The certificate for this server is invalid. You might be connecting to a server that is pretending to "
       "be the server you asked for."},
      {kWebErrorCannotShowURL, "The URL can't be shown"},
      {kWebErrorFrameLoadInterrupted, "Frame load interrupted"},
  };
  return texts;
}

// Expects the name without its "net::" prefix. Exact names are tried first, then the certificate
// family by its beginning: "ERR_CERT_DATE_INVALID" is not in the table but still gives
// kWebErrorServerCertificateUntrusted.
int codeForNetError(std::string_view name) {
  // The keys are views of string literals, which last as long as the program; a key made from a
  // temporary string would dangle.
  static const std::map<std::string_view, int> codes = {
      {"ERR_NAME_NOT_RESOLVED", kWebErrorCannotFindHost},
      {"ERR_NAME_RESOLUTION_FAILED", kWebErrorCannotFindHost},
      {"ERR_ADDRESS_UNREACHABLE", kWebErrorCannotFindHost},
      {"ERR_TIMED_OUT", kWebErrorTimedOut},
      {"ERR_CONNECTION_TIMED_OUT", kWebErrorTimedOut},
      {"ERR_INTERNET_DISCONNECTED", kWebErrorNotConnectedToInternet},
      {"ERR_ABORTED", kWebErrorCancelled},
      {"ERR_CONNECTION_REFUSED", kWebErrorCannotConnectToHost},
      {"ERR_CONNECTION_RESET", kWebErrorNetworkConnectionLost},
      {"ERR_CONNECTION_CLOSED", kWebErrorNetworkConnectionLost},
      {"ERR_EMPTY_RESPONSE", kWebErrorNetworkConnectionLost},
      {"ERR_UNKNOWN_URL_SCHEME", kWebErrorCannotShowURL},
      {"ERR_DISALLOWED_URL_SCHEME", kWebErrorCannotShowURL},
      {"ERR_INVALID_URL", kWebErrorCannotShowURL},
  };
  if (auto it = codes.find(name); it != codes.end()) return it->second;
  // Every certificate problem means the same to the user: the server is not trusted.
  if (name.starts_with("ERR_CERT_") || name == "ERR_SSL_PROTOCOL_ERROR" || name == "ERR_BAD_SSL_CLIENT_AUTH_CERT") {
    return kWebErrorServerCertificateUntrusted;
  }
  return kWebErrorUnknown;
}

// A sentence for an engine error that has no platform code of its own; the engine's name follows
// it in brackets, for whoever looks further.
std::string sentenceForNetError(std::string_view name) {
  static const std::map<std::string_view, std::string_view> sentences = {
      {"ERR_UNSAFE_PORT", "This address uses a port that web pages may not use."},
      {"ERR_TOO_MANY_REDIRECTS", "The page sends the browser from address to address without end."},
      {"ERR_INVALID_RESPONSE", "The server's answer could not be read."},
      {"ERR_INVALID_HTTP_RESPONSE", "The server's answer could not be read."},
      {"ERR_HTTP_RESPONSE_CODE_FAILURE", "The server answered with an error and sent no page."},
      {"ERR_FILE_NOT_FOUND", "The file could not be found."},
      {"ERR_ACCESS_DENIED", "Access to the page was denied."},
      {"ERR_BLOCKED_BY_CLIENT", "The page was blocked."},
      {"ERR_BLOCKED_BY_RESPONSE", "The server does not allow this page to be shown here."},
      {"ERR_CONTENT_DECODING_FAILED", "The server's answer could not be decoded."},
      {"ERR_RESPONSE_HEADERS_TOO_BIG", "The server's answer was too large to read."},
      {"ERR_PROXY_CONNECTION_FAILED", "Could not connect to the proxy server."},
      {"ERR_NETWORK_CHANGED", "The network changed while the page was loading."},
  };
  auto it = sentences.find(name);
  // An unlisted name gets the general sentence: "ERR_FAILED" becomes "The page could not be
  // loaded. (ERR_FAILED)".
  std::string sentence(it != sentences.end() ? it->second : "The page could not be loaded.");
  return sentence + " (" + std::string(name) + ")";
}

}  // namespace

WebError webError(int code, std::string failingURL) {
  auto it = descriptions().find(code);
  // A code without an entry keeps its number and gets the general text.
  return {code, it == descriptions().end() ? "The operation couldn't be completed." : it->second,
          std::move(failingURL)};
}

WebError webErrorForNetError(std::string_view errorText, std::string failingURL) {
  std::string_view name = errorText;
  // "net::" is five characters long: "net::ERR_TIMED_OUT" is looked up as "ERR_TIMED_OUT" and ends
  // as -1001. A name without the prefix is looked up unchanged.
  if (name.starts_with("net::")) name.remove_prefix(5);
  int code = codeForNetError(name);
  // Handled before webError(), which would put its general text in place of the engine's name.
  if (code == kWebErrorUnknown) return {code, sentenceForNetError(name), std::move(failingURL)};
  if (code == kWebErrorServerCertificateUntrusted) {
    // The server is named, and the engine's own reason kept for whoever looks further.
    auto url = Url::parse(failingURL);
    // An address that does not parse, or has no host, is quoted whole. The host is a copy, so
    // moving failingURL below leaves the message intact.
    std::string host = url && !url->host().empty() ? url->host() : failingURL;
    return {code,
            "The certificate for this server is invalid. You might be connecting to a server that is pretending to "
            "be \"" +
                host + "\", which could put your confidential information at risk. (" + std::string(name) + ")",
            std::move(failingURL)};
  }
  return webError(code, std::move(failingURL));
}

// Shares its code with a lost connection, so only the description tells the two apart.
WebError engineStoppedError(std::string failingURL) {
  return {kWebErrorNetworkConnectionLost, "The web engine stopped unexpectedly.", std::move(failingURL)};
}

}  // namespace platform
