/*
 * Plays a document-list web service out of memory: the HTTP server hands each request to answer(),
 * which holds lock_ throughout and picks a branch by path and method. The sign-in page issues a
 * code, the token path trades it for an access and refresh token pair, and the remaining paths
 * demand such an access token. Behind that check, feed() and entryXml() turn entries_ into Atom,
 * whose links lead the client back into answer(). feed(), entryXml() and issueTokens() take no
 * lock themselves and rely on the caller holding it; the mutex is not recursive, so answer() must
 * not call the public methods that lock.
 */
#include "tests/peers/GoogleDocsService.h"

#include <algorithm>

#include "platform/foundation/Value.h"
#include "platform/net/PercentEncoding.h"

namespace peers {

using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;

namespace {

constexpr const char* kFeedPath = "/feeds/default/private/full";

// Finds one parameter in a query or form body; the first match wins. The result tells three cases
// apart: the decoded value, an empty string for a bare name or a value that fails to decode, and
// "\x01" when the name does not occur. With "a=1&b", asking for "a" gives "1", for "b" gives ""
// and for "c" gives "\x01".
std::string field(std::string_view form, const std::string& name) {
  while (!form.empty()) {
    auto end = form.find('&');
    std::string_view part = form.substr(0, end);
    if (part == name) return "";
    if (part.starts_with(name + "=")) return platform::percentDecode(part.substr(name.size() + 1)).value_or("");
    if (end == std::string_view::npos) break;
    form.remove_prefix(end + 1);
  }
  return "\x01";  // absent
}

// Escapes in a single pass, so text that already looks escaped is escaped again: "&lt;" becomes
// "&amp;lt;", and titleOf() turns it back into "&lt;". A ">" may stand as it is in XML text.
std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// The text of the first <title> element.
std::string titleOf(const std::string& xml) {
  // Matches only a bare tag without attributes. A missing tag gives an empty title, which a rename
  // answers with 400.
  auto start = xml.find("<title>");
  auto end = xml.find("</title>");
  if (start == std::string::npos || end == std::string::npos) return {};
  // 7 is the length of the opening tag.
  std::string title = xml.substr(start + 7, end - start - 7);
  std::string out;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // Each branch skips the entity's length less one, as the loop's own step adds the last
    // character. Output is never scanned again, so "&amp;lt;" yields "&lt;" and not "<".
    if (title.compare(i, 5, "&amp;") == 0) {
      out += '&';
      i += 4;
    } else if (title.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 3;
    } else if (title.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 3;
    } else if (title.compare(i, 6, "&quot;") == 0) {
      out += '"';
      i += 5;
    } else
      out += title[i];
  }
  return out;
}

TestHttpResponse status(int code) { return {.status = code, .body = "status " + std::to_string(code)}; }

}  // namespace

// server_ is the last member, so the state that answer() uses is constructed before the server
// gets this callback and destroyed only after the server is gone.
GoogleDocsService::GoogleDocsService() : server_([this](const TestHttpRequest& r) { return answer(r); }) {}

std::string GoogleDocsService::add(Entry entry) {
  std::lock_guard guard(lock_);
  // Overwrites whatever id the caller filled in. next_ also numbers codes, token pairs and created
  // entries, so ids are unique but may have gaps: a "document" added first is "document:1", and
  // after one sign-in a folder becomes "folder:3".
  entry.resourceId = (entry.kind.empty() ? "none" : entry.kind) + ":" + std::to_string(next_++);
  entries_.push_back(entry);
  return entry.resourceId;
}

std::optional<GoogleDocsService::Entry> GoogleDocsService::entry(const std::string& resourceId) const {
  std::lock_guard guard(lock_);
  for (const auto& e : entries_) {
    // Hands out a copy, which stays valid once the lock is released and later requests change
    // entries_.
    if (e.resourceId == resourceId) return e;
  }
  return std::nullopt;
}

std::vector<std::string> GoogleDocsService::titlesIn(const std::string& parent) const {
  std::lock_guard guard(lock_);
  std::vector<std::string> titles;
  for (const auto& e : entries_) {
    if (e.parent == parent) titles.push_back(e.title);
  }
  return titles;
}

void GoogleDocsService::grantTokens(const std::string& access, const std::string& refresh) {
  std::lock_guard guard(lock_);
  // Adds to the tokens already accepted. The refresh token is good for one exchange, since
  // answer() erases it on use.
  accessTokens_.insert(access);
  refreshTokens_.insert(refresh);
}

void GoogleDocsService::setPageSize(std::size_t size) {
  std::lock_guard guard(lock_);
  pageSize_ = size;
}

void GoogleDocsService::refuseRenamesTo(const std::string& title) {
  std::lock_guard guard(lock_);
  refusedTitle_ = title;
}

std::vector<std::string> GoogleDocsService::exportFormats() const {
  std::lock_guard guard(lock_);
  return exportFormats_;
}

std::vector<std::pair<std::string, std::string>> GoogleDocsService::uploads() const {
  std::lock_guard guard(lock_);
  return uploads_;
}

std::vector<std::string> GoogleDocsService::requestLines() const {
  // Takes no lock_, because the lines come from the server's own record and not from the members
  // that lock_ guards.
  std::vector<std::string> lines;
  for (const auto& request : server_.requests()) lines.push_back(request.method + " " + request.target);
  return lines;
}

// Needs lock_ held by the caller. Both tokens carry the same number, such as "g-access-5" and
// "g-refresh-5", and access tokens issued earlier stay valid.
std::string GoogleDocsService::issueTokens() {
  std::string n = std::to_string(next_++);
  accessTokens_.insert("g-access-" + n);
  refreshTokens_.insert("g-refresh-" + n);
  return platform::Value(platform::Dictionary{{"access_token", platform::Value("g-access-" + n)},
                                              {"refresh_token", platform::Value("g-refresh-" + n)},
                                              {"email", platform::Value("user@example.org")}})
      .toJSON();
}

// Only the title is escaped; the id, kind and class go in as they are. The edit link ends in the
// raw resource id, which answer() compares without decoding.
std::string GoogleDocsService::entryXml(const Entry& e) const {
  std::string xml =
      "<entry><title>" + xmlEscaped(e.title) + "</title><gd:resourceId>" + e.resourceId + "</gd:resourceId>";
  if (!e.kind.empty()) {
    xml += "<category scheme=\"http://schemas.google.com/g/2005#kind\" term=\"http://schemas.google.com/docs/2007#" +
           e.kind + "\" label=\"" + e.kind + "\"/>";
  }
  if (!e.documentClass.empty()) xml += "<docs:documentclass>" + e.documentClass + "</docs:documentclass>";
  if (e.hasContent) xml += "<content type=\"text/plain\" src=\"" + base() + "/content/" + e.resourceId + "\"/>";
  xml += "<link rel=\"edit\" href=\"" + base() + kFeedPath + "/" + e.resourceId + "\"/></entry>";
  return xml;
}

TestHttpResponse GoogleDocsService::feed(const std::string& folder, std::size_t start) {
  // Pointers into entries_ hold only while the vector does not change, which the caller's lock
  // ensures for the length of this call.
  std::vector<const Entry*> inFolder;
  for (const auto& e : entries_) {
    if (e.parent == folder) inFolder.push_back(&e);
  }
  // The feed's own address doubles as the post link, so a creation sent there comes back to
  // answer() with the same folder.
  std::string self = base() + kFeedPath + (folder == "/" ? "" : "/" + folder + "/contents");
  std::string xml =
      "<?xml version='1.0' encoding='UTF-8'?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
      "xmlns:gd=\"http://schemas.google.com/g/2005\" xmlns:docs=\"http://schemas.google.com/docs/2007\">"
      "<link rel=\"http://schemas.google.com/g/2005#post\" href=\"" +
      self + "\"/>";
  // start counts from zero within the folder. With 5 entries and a page size of 2, the pages start
  // at 0, 2 and 4; the last has end equal to 5 and so no next link. A start past the end gives an
  // empty feed.
  std::size_t end = std::min(inFolder.size(), start + pageSize_);
  if (end < inFolder.size()) {
    xml += "<link rel=\"next\" href=\"" + self +
           "?max-results=1000&amp;showfolders=true&amp;start-index=" + std::to_string(end) + "\"/>";
  }
  for (std::size_t i = start; i < end; ++i) xml += entryXml(*inFolder[i]);
  return {.headers = {{"Content-Type", "application/atom+xml"}}, .body = xml + "</feed>"};
}

TestHttpResponse GoogleDocsService::answer(const TestHttpRequest& request) {
  std::lock_guard guard(lock_);
  std::string path = request.target.substr(0, request.target.find('?'));
  std::string query =
      request.target.find('?') == std::string::npos ? "" : request.target.substr(request.target.find('?') + 1);
  // The sign-in and token paths come before the bearer check, as a client has no access token yet
  // when it asks for them.
  if (path == "/o/oauth2/auth") {
    std::string code = "g-code-" + std::to_string(next_++);
    codes_.insert(code);
    std::string redirect = field(query, "redirect_uri") + "?code=" + code;
    return {.headers = {{"Content-Type", "text/html"}},
            .body = "<html><body>Sign in<script>location.href='" + redirect + "';</script></body></html>"};
  }
  if (path == "/o/oauth2/token") {
    std::string grant = field(request.body, "grant_type");
    // erase() returns how many elements it removed, so it checks and uses up the code or refresh
    // token in one step, and a second try gets 400. The grant type is tested first, so a request
    // of one type never consumes the other's credential.
    bool granted = (grant == "authorization_code" && codes_.erase(field(request.body, "code"))) ||
                   (grant == "refresh_token" && refreshTokens_.erase(field(request.body, "refresh_token")));
    if (!granted) return status(400);
    return testsupport::jsonAnswer(200, issueTokens());
  }
  // A missing header becomes an empty string and gets 401 like a wrong scheme. 7 is the length of
  // "Bearer ".
  auto bearer = request.header("Authorization").value_or("");
  if (!bearer.starts_with("Bearer ") || !accessTokens_.count(bearer.substr(7))) return status(401);

  if (path.starts_with("/content/")) {
    std::string id = path.substr(9);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.resourceId == id; });
    if (it == entries_.end()) return status(404);
    // Recorded only once the entry is found, so a 404 leaves no trace here. A request without the
    // parameter records "\x01".
    exportFormats_.push_back(field(query, "exportFormat"));
    return {.body = it->content, .chunked = it->chunked};
  }
  if (!path.starts_with(kFeedPath)) return status(404);
  std::string rest = path.substr(std::string(kFeedPath).size());
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  std::string folder = "/";
  if (rest.ends_with("/contents")) {
    // 9 is the length of "/contents": "folder:2/contents" leaves "folder:2". Clearing rest then
    // sends the request to the same feed and creation branches as the root.
    folder = platform::percentDecode(rest.substr(0, rest.size() - 9)).value_or("");
    rest.clear();
  }
  if (rest.empty() && request.method == "GET") {
    std::string start = field(query, "start-index");
    // Without a start-index the feed begins at 0. std::stoul needs a number here, which the next
    // link from feed() supplies.
    return feed(folder, start == "\x01" ? 0 : std::stoul(start));
  }
  if (rest.empty() && request.method == "POST") {
    Entry created;
    // The Slug header tells an upload from a new folder: with it the body is the file's content
    // and the header its title, without it the body is an XML entry holding the title.
    if (request.header("Slug")) {
      created.title = platform::percentDecode(*request.header("Slug")).value_or("");
      created.kind = "file";
      created.content = request.body;
      uploads_.emplace_back(created.title, request.header("Content-Type").value_or(""));
    } else {
      created.title = titleOf(request.body);
      created.kind = "folder";
    }
    created.parent = folder;
    created.resourceId = created.kind + ":" + std::to_string(next_++);
    entries_.push_back(created);
    return {.status = 201,
            .headers = {{"Content-Type", "application/atom+xml"}},
            .body = "<?xml version='1.0'?>" + entryXml(created)};
  }
  // What is left of the path is an entry's id. An empty rest, from another method on a feed,
  // matches no entry because every id contains a colon, and gets 404.
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.resourceId == rest; });
  if (it == entries_.end()) return status(404);
  if (request.method == "DELETE") {
    // Removes this entry alone; the children of a deleted folder stay and keep naming it as their
    // parent.
    entries_.erase(it);
    return {.status = 200};
  }
  if (request.method == "PUT") {
    std::string title = titleOf(request.body);
    // The title is compared after its entities are decoded. refusedTitle_ starts empty, so until a
    // test sets it only empty titles are refused.
    if (title.empty() || title == refusedTitle_) return status(400);
    it->title = title;
    return {.headers = {{"Content-Type", "application/atom+xml"}}, .body = "<?xml version='1.0'?>" + entryXml(*it)};
  }
  return status(405);
}

}  // namespace peers
