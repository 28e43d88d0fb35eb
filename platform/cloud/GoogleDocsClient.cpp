/*
 * Talks to the document feeds by building Atom or upload requests and reading the Atom answers
 * into entries. Requests go through send(), which adds the protocol version, the origins for the
 * credentials and the token refresh hook. A folder listing is a chain: fetchFolder builds the
 * first address, and fetchPage adds each page to a shared FeedWalk and follows the next link until
 * a rule stops it. The edit and post links that come out of a listing are the addresses that later
 * deletes, renames and new folders are sent to.
 */
#include "platform/cloud/GoogleDocsClient.h"

#include <pugixml.hpp>

#include "platform/foundation/Files.h"
#include "platform/foundation/Guarded.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"

namespace platform {

namespace {

// Marks the category that tells an entry's kind. The same value is matched when reading and
// written when creating, so both sides must stay equal.
constexpr const char* kKindScheme = "http://schemas.google.com/g/2005#kind";
constexpr const char* kPostRel = "http://schemas.google.com/g/2005#post";
// Where the service keeps the files' contents; the session's scope covers it.
constexpr const char* kContentOrigin = "https://docs.googleusercontent.com:443";
// A listing follows at most this many pages, and takes at most the entries it asks for from each:
// a feed cannot make a listing grow without end.
constexpr std::size_t kMostFeedPages = 200;
// Used twice: as the max-results value asked for and as the cap on what is taken from one answer.
constexpr std::size_t kFeedPageEntries = 1000;
constexpr const char* kKindTermPrefix = "http://schemas.google.com/docs/2007#";

Guarded<GoogleDocsClient::Hosts>& storedHosts() {
  static Guarded<GoogleDocsClient::Hosts> hosts;
  return hosts;
}

// Names compared without their namespace prefix ("gd:resourceId" is "resourceId").
std::string_view localName(const char* name) {
  std::string_view text(name);
  auto colon = text.find(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// Elements that are absent leave their fields empty, and unknown ones are skipped. Categories of
// other schemes are passed over, so kinds holds kind labels alone; their order matters because
// isFolder() looks at the first.
GoogleDocsEntry readEntry(const pugi::xml_node& node) {
  GoogleDocsEntry entry;
  for (const auto& child : node.children()) {
    std::string_view name = localName(child.name());
    if (name == "title") {
      entry.title = child.text().as_string();
    } else if (name == "resourceId") {
      entry.resourceId = child.text().as_string();
    } else if (name == "documentclass") {
      entry.documentClass = child.text().as_string();
    } else if (name == "category" && std::string_view(child.attribute("scheme").as_string()) == kKindScheme) {
      entry.kinds.push_back(child.attribute("label").as_string());
    } else if (name == "content") {
      entry.contentSource = child.attribute("src").as_string();
    } else if (name == "link" && std::string_view(child.attribute("rel").as_string()) == "edit") {
      entry.editLink = child.attribute("href").as_string();
    }
  }
  return entry;
}

// Goes character by character, so the ampersands it writes are not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Apostrophes may stay as they are, because the result is used as element text.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The title is escaped but kindTerm goes in as written, so it must be free of markup characters;
// the callers pass "folder" or nothing. Without a term the entry holds just a title, which is what
// a rename sends.
std::string atomEntry(const std::string& title, const std::string& kindTerm) {
  std::string xml = "<?xml version='1.0' encoding='UTF-8'?><entry xmlns=\"http://www.w3.org/2005/Atom\">";
  if (!kindTerm.empty()) {
    xml += "<category scheme=\"" + std::string(kKindScheme) + "\" term=\"" + kKindTermPrefix + kindTerm +
           "\" label=\"" + kindTerm + "\"/>";
  }
  return xml + "<title>" + escaped(title) + "</title></entry>";
}

HttpRequest atomRequest(std::string method, std::string url, std::string body) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  // "If-Match: *" matches whatever version the service holds, so an edit or delete needs no ETag
  // from the listing.
  request.headers = {{"Content-Type", "application/atom+xml"}, {"If-Match", "*"}};
  request.body = std::move(body);
  return request;
}

}  // namespace

// The texts are copied into the result, since pugixml's own strings end with the document. A feed
// without a next link leaves nextLink empty, which fetchPage reads as the last page.
std::optional<GoogleDocsFeed> parseGoogleDocsFeed(std::string_view xml) {
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size())) return std::nullopt;
  pugi::xml_node feed = document.document_element();
  if (localName(feed.name()) != "feed") return std::nullopt;
  GoogleDocsFeed out;
  for (const auto& child : feed.children()) {
    std::string_view name = localName(child.name());
    if (name == "entry") {
      out.entries.push_back(readEntry(child));
    } else if (name == "link") {
      std::string_view rel = child.attribute("rel").as_string();
      if (rel == kPostRel) out.postLink = child.attribute("href").as_string();
      if (rel == "next") out.nextLink = child.attribute("href").as_string();
    }
  }
  return out;
}

std::optional<GoogleDocsEntry> parseGoogleDocsEntry(std::string_view xml) {
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size())) return std::nullopt;
  pugi::xml_node entry = document.document_element();
  // The root has to be the entry itself: a feed that contains one entry gives nullopt.
  if (localName(entry.name()) != "entry") return std::nullopt;
  return readEntry(entry);
}

void GoogleDocsClient::setHosts(Hosts hosts) { storedHosts().set(std::move(hosts)); }

GoogleDocsClient::Hosts GoogleDocsClient::hosts() { return storedHosts().get(); }

std::shared_ptr<OAuth2Session> GoogleDocsClient::makeSession(const std::string& clientId,
                                                             const std::string& clientSecret) {
  // The addresses are copied into the session's configuration, so a later setHosts() does not move
  // a session already made.
  Hosts where = hosts();
  return std::make_shared<OAuth2Session>(OAuth2Config{.authorizeURL = where.accounts + "/o/oauth2/auth",
                                                      .tokenURL = where.accounts + "/o/oauth2/token",
                                                      .clientId = clientId,
                                                      .clientSecret = clientSecret,
                                                      .redirectURI = kRedirectURI,
                                                      .scope = kScope});
}

std::shared_ptr<CloudTask> GoogleDocsClient::send(HttpRequest request, CloudCompletion done,
                                                  AuthorizedRequestOptions options) {
  options.headers.emplace_back("GData-Version", "3.0");
  // The hosts are read anew for each request, so this list follows setHosts().
  options.credentialOrigins = {Url::originOf(hosts().docs), Url::originOf(hosts().accounts), kContentOrigin};
  AuthorizedRequestHooks hooks;
  // The hook is taken over at this moment: onTokensRefreshed has to be set before the request is
  // sent.
  hooks.tokensRefreshed = onTokensRefreshed;
  return sendAuthorized(session_, std::move(request), std::move(hooks), std::move(done), std::move(options));
}

void GoogleDocsClient::fetchFolder(const std::string& folderKey, FeedCompletion done) {
  std::string url = hosts().docs + "/feeds/default/private/full";
  // For the key "/" the address stays ".../private/full"; another key gives
  // ".../private/full/<key>/contents". The key is encoded as one component, so a slash in it
  // cannot add a path step.
  if (folderKey != "/") url += "/" + percentEncodeQueryComponent(folderKey) + "/contents";
  url += "?max-results=" + std::to_string(kFeedPageEntries) + "&showfolders=true";
  // The first address fixes the origin that later pages are held to.
  auto walk = std::make_shared<FeedWalk>(FeedWalk{.origin = Url::originOf(url)});
  fetchPage(url, walk, std::move(done));
}

// Fetches one page and, from its answer, the next, so pages come one after another and done is
// called once at the end. The callback holds the client through self and the walk through its
// shared pointer, so both last until the chain ends.
void GoogleDocsClient::fetchPage(const std::string& url, std::shared_ptr<FeedWalk> walk, FeedCompletion done) {
  // Noted before the request goes out, so a page whose next link names itself ends the walk.
  walk->seen.insert(url);
  HttpRequest request;
  request.url = url;
  send(std::move(request), [self = shared_from_this(), walk, done](const CloudReply& reply) {
    auto page = reply.ok() ? parseGoogleDocsFeed(reply.body) : std::nullopt;
    if (!page) {
      // One failed or unreadable page fails the whole listing: the entries gathered so far are not
      // handed out.
      done(std::nullopt, reply);
      return;
    }
    auto& collected = walk->collected;
    // The minimum makes this a cut only: 1200 entries become 1000, while 30 stay 30 and are not
    // filled up with blank ones.
    page->entries.resize(std::min(page->entries.size(), kFeedPageEntries));
    for (auto& entry : page->entries) collected.entries.push_back(std::move(entry));
    // The first page that has a post link decides it; later pages do not replace it.
    if (collected.postLink.empty()) collected.postLink = page->postLink;
    // The next page only on the feed's own origin, never one already fetched, and not endlessly.
    const auto& next = page->nextLink;
    // seen already counts the current page. After page 199 the test 199 < 200 lets one more
    // through; after page 200 it fails, so a listing holds at most 200,000 entries.
    if (!next.empty() && Url::originOf(next) == walk->origin && !walk->seen.contains(next) &&
        walk->seen.size() < kMostFeedPages) {
      self->fetchPage(next, walk, done);
      return;
    }
    // The reply passed along is that of the last page fetched.
    done(collected, reply);
  });
}

void GoogleDocsClient::deleteEntry(const GoogleDocsEntry& entry, CloudCompletion done) {
  send(atomRequest("DELETE", entry.editLink, ""), std::move(done));
}

void GoogleDocsClient::createFolder(const std::string& postLink, const std::string& name, EntryCompletion done) {
  send(atomRequest("POST", postLink, atomEntry(name, "folder")),
       [done](const CloudReply& reply) { done(reply.ok() ? parseGoogleDocsEntry(reply.body) : std::nullopt, reply); });
}

void GoogleDocsClient::renameEntry(const GoogleDocsEntry& entry, const std::string& title, EntryCompletion done) {
  send(atomRequest("PUT", entry.editLink, atomEntry(title, "")),
       [done](const CloudReply& reply) { done(reply.ok() ? parseGoogleDocsEntry(reply.body) : std::nullopt, reply); });
}

std::string GoogleDocsClient::exportURL(const std::string& contentSource, const std::string& format) {
  // An address "a?id=1" with format "pdf" becomes "a?id=1&exportFormat=pdf"; "a" with an empty
  // format becomes "a?exportFormat".
  char joiner = contentSource.find('?') == std::string::npos ? '?' : '&';
  return contentSource + joiner + "exportFormat" + (format.empty() ? "" : "=" + percentEncodeQueryComponent(format));
}

std::shared_ptr<CloudTask> GoogleDocsClient::download(const std::string& url, const std::string& path,
                                                      CloudCompletion done) {
  HttpRequest request;
  request.url = url;
  AuthorizedRequestOptions options;
  // With a download path set, the content goes to that file.
  options.downloadPath = path;
  return send(std::move(request), std::move(done), std::move(options));
}

void GoogleDocsClient::upload(const std::string& localPath, const std::string& title, const std::string& mimeType,
                              EntryCompletion done, std::function<void(long long, long long)> onProgress) {
  HttpRequest request;
  request.method = "POST";
  request.url = hosts().docs + "/feeds/default/private/full?convert=false&ocr=false";
  // The title travels in the Slug header and not in an Atom body, because the body is the file
  // itself. It is percent-encoded so that characters outside ASCII fit into a header.
  request.headers = {{"Content-Type", mimeType}, {"Slug", percentEncodeQueryComponent(title)}};
  request.bodyFile = localPath;
  AuthorizedRequestOptions options;
  if (onProgress) {
    options.onProgress = [onProgress](const HttpProgress& progress) {
      // Progress is passed on only with a known total above zero, so the receiver can divide by
      // it.
      if (progress.expectedBytesToSend > 0) onProgress(progress.bytesSent, progress.expectedBytesToSend);
    };
  }
  send(
      std::move(request),
      [done](const CloudReply& reply) { done(reply.ok() ? parseGoogleDocsEntry(reply.body) : std::nullopt, reply); },
      std::move(options));
}

}  // namespace platform
