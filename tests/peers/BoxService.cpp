/*
 * Answers the requests of a Box client from maps in memory. The server passes each request to
 * answer(), which picks the sign-in page, the token exchange, the upload or the folder and file
 * calls by path. A code from the sign-in page buys a token pair in token(), and api() and upload()
 * accept only access tokens still in the set. Tests change the same state through the public
 * methods, so everything is guarded by lock_. The private helpers listing(), nameTaken(),
 * removeTree() and issueTokens() do not lock: their caller must already hold it.
 */
#include "tests/peers/BoxService.h"

#include <algorithm>

#include "platform/foundation/Value.h"
#include "platform/net/PercentEncoding.h"

namespace peers {

using platform::Value;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;

namespace {

TestHttpResponse json(int status, const Value& value) { return testsupport::jsonAnswer(status, value.toJSON()); }

// Repeats the code in the body, so status(404) is a 404 answer whose JSON has "status" 404.
TestHttpResponse status(int code) { return json(code, Value(platform::Dictionary{{"status", Value(code)}})); }

// The value of a field of "a=b&c=d", decoded.
std::string field(std::string_view form, const std::string& name) {
  while (!form.empty()) {
    auto end = form.find('&');
    std::string_view part = form.substr(0, end);
    // The "=" is part of the match, so that a longer name with the same beginning is not taken.
    // For "limit" in "offset=100&limit=50" the first part fails and is cut off with its "&", and
    // the second gives "50". A value that cannot be decoded reads as empty, like a missing field.
    if (part.starts_with(name + "=")) return platform::percentDecode(part.substr(name.size() + 1)).value_or("");
    if (end == std::string_view::npos) break;
    form.remove_prefix(end + 1);
  }
  return {};
}

std::string queryOf(const std::string& target) {
  auto mark = target.find('?');
  return mark == std::string::npos ? "" : target.substr(mark + 1);
}

// Without a "?" find() gives npos, and substr() then returns the whole target.
std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace

// server_ is the last member of the class, so it is built after the lock and maps its handler uses
// and destroyed before them. Keep it last.
BoxService::BoxService() : server_([this](const TestHttpRequest& request) { return answer(request); }) {
  items_["0"] = {"folder", "All Files", "", ""};
}

std::string BoxService::add(const std::string& type, const std::string& name, const std::string& parent,
                            const std::string& content) {
  // Neither the parent nor the name is checked here, unlike in api() and upload(), so a test can
  // set up duplicate names or an unknown parent.
  std::lock_guard guard(lock_);
  std::string id = std::to_string(nextId_++);
  items_[id] = {type, name, parent, content};
  return id;
}

std::optional<BoxService::Item> BoxService::item(const std::string& id) const {
  std::lock_guard guard(lock_);
  auto it = items_.find(id);
  // Answers a copy, which the caller can read after the lock is gone.
  return it == items_.end() ? std::nullopt : std::optional<Item>(it->second);
}

std::vector<std::string> BoxService::childrenOf(const std::string& parent) const {
  std::lock_guard guard(lock_);
  std::vector<std::string> names;
  // The map is ordered by id as text, so the names come in that order and not by age once ids
  // differ in length: "1000" comes before "101".
  for (const auto& [id, item] : items_) {
    if (item.parent == parent) names.push_back(item.name);
  }
  return names;
}

void BoxService::grantTokens(const std::string& access, const std::string& refresh) {
  std::lock_guard guard(lock_);
  accessTokens_.insert(access);
  refreshTokens_.insert(refresh);
}

void BoxService::expireAccessTokens() {
  std::lock_guard guard(lock_);
  accessTokens_.clear();
}

void BoxService::failListings(bool fail) {
  std::lock_guard guard(lock_);
  failListings_ = fail;
}

void BoxService::cutContents(std::optional<std::size_t> afterBytes) {
  std::lock_guard guard(lock_);
  cutContents_ = afterBytes;
}

std::string BoxService::lastIssuedRefreshToken() const {
  std::lock_guard guard(lock_);
  return lastRefresh_;
}

std::vector<std::string> BoxService::requestLines() const {
  std::vector<std::string> lines;
  // Reads the server's own record of requests and none of the state under lock_, so it does not
  // lock.
  for (const auto& request : server_.requests()) lines.push_back(request.method + " " + request.target);
  return lines;
}

std::string BoxService::issueTokens() {
  // Items, codes and tokens draw on one counter, so no number is given out twice. If it stands at
  // 100, the pair is "access-100" and "refresh-100".
  int n = nextId_++;
  std::string access = "access-" + std::to_string(n);
  lastRefresh_ = "refresh-" + std::to_string(n);
  accessTokens_.insert(access);
  refreshTokens_.insert(lastRefresh_);
  return Value(platform::Dictionary{{"access_token", Value(access)},
                                    {"refresh_token", Value(lastRefresh_)},
                                    {"expires_in", Value(3600)},
                                    {"token_type", Value("bearer")}})
      .toJSON();
}

TestHttpResponse BoxService::answer(const TestHttpRequest& request) {
  std::string path = pathOf(request.target);
  if (path == "/api/oauth2/authorize") {
    // Only this branch locks here. The functions below take lock_ themselves, and a std::mutex
    // must not be locked twice by one thread, so the lock cannot move to the top.
    std::lock_guard guard(lock_);
    std::string code = "code-" + std::to_string(nextId_++);
    codes_.insert(code);
    std::string redirect = field(queryOf(request.target), "redirect_uri") + "?code=" + code;
    return {.headers = {{"Content-Type", "text/html"}},
            .body = "<html><body>Box sign-in<script>location.href='" + redirect + "';</script></body></html>"};
  }
  if (path == "/oauth2/token") return token(request);
  if (path == "/api/2.0/files/content") return upload(request);
  return api(request);
}

TestHttpResponse BoxService::token(const TestHttpRequest& request) {
  std::lock_guard guard(lock_);
  std::string grant = field(request.body, "grant_type");
  // erase() checks the code and uses it up in one step: a second exchange of the same code finds
  // nothing and gets 400. The grant type is tested first, so a request of another type leaves the
  // code unspent.
  if (grant == "authorization_code" && codes_.erase(field(request.body, "code"))) {
    return {.headers = {{"Content-Type", "application/json"}}, .body = issueTokens()};
  }
  // A refresh token also works once. The client must keep the new one from the answer, while
  // access tokens handed out earlier stay valid.
  if (grant == "refresh_token" && refreshTokens_.erase(field(request.body, "refresh_token"))) {
    return {.headers = {{"Content-Type", "application/json"}}, .body = issueTokens()};
  }
  return status(400);
}

std::string BoxService::listing(const std::string& folder, std::size_t offset, std::size_t limit) const {
  // Pages as the service sends them: at most `limit` entries from `offset`, with the count of all.
  platform::Array entries;
  std::size_t count = 0;
  for (const auto& [id, item] : items_) {
    if (item.parent != folder) continue;
    // The first test keeps the unsigned subtraction from wrapping below zero. With 250 children,
    // offset 200 and limit 100, those counted 200 to 249 are sent, 50 entries, and the count still
    // runs on to 250.
    if (count >= offset && count - offset < limit) {
      entries.push_back(
          Value(platform::Dictionary{{"type", Value(item.type)}, {"id", Value(id)}, {"name", Value(item.name)}}));
    }
    ++count;
  }
  return Value(platform::Dictionary{{"total_count", Value(count)}, {"entries", Value(std::move(entries))}}).toJSON();
}

bool BoxService::nameTaken(const std::string& parent, const std::string& name) const {
  for (const auto& [id, item] : items_) {
    // Files and folders share one set of names within a parent, and the comparison is exact,
    // including case.
    if (item.parent == parent && item.name == name) return true;
  }
  return false;
}

void BoxService::removeTree(const std::string& id) {
  // The children's ids are collected first because the recursive calls erase from items_, which
  // would invalidate the iterator of a loop still running over it.
  std::vector<std::string> children;
  for (const auto& [child, item] : items_) {
    if (item.parent == id) children.push_back(child);
  }
  for (const auto& child : children) removeTree(child);
  items_.erase(id);
}

TestHttpResponse BoxService::api(const TestHttpRequest& request) {
  std::lock_guard guard(lock_);
  auto bearer = request.header("Authorization").value_or("");
  // 7 is the length of "Bearer ". The token is checked before the path, so an expired one gets 401
  // even for an address that does not exist.
  if (!bearer.starts_with("Bearer ") || !accessTokens_.count(bearer.substr(7))) return status(401);
  std::string path = pathOf(request.target);
  std::string query = queryOf(request.target);
  // A GET has no JSON to read; it gets an empty Value here rather than an error.
  auto body = Value::fromJSON(request.body).value_or(Value());
  // "/2.0/<kind>s/<id>[/<what>]"
  std::vector<std::string> parts;
  // Starts at 1 to skip the leading slash: "/2.0/folders/0/items" gives "2.0", "folders", "0" and
  // "items". A trailing slash adds an empty last part.
  for (std::size_t start = 1; start <= path.size();) {
    auto end = path.find('/', start);
    parts.push_back(path.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() < 2 || parts[0] != "2.0") return status(404);
  std::string kind = parts[1] == "folders" ? "folder" : parts[1] == "files" ? "file" : "";
  if (kind.empty()) return status(404);
  if (parts.size() == 2 && request.method == "POST" && kind == "folder") {
    std::string name = body["name"].stringValue().value_or("");
    std::string parent = body["parent"]["id"].stringValue().value_or("");
    if (!items_.count(parent)) return status(404);
    if (nameTaken(parent, name)) return status(409);
    std::string id = std::to_string(nextId_++);
    items_[id] = {"folder", name, parent, ""};
    return json(201, Value(platform::Dictionary{{"type", Value("folder")}, {"id", Value(id)}, {"name", Value(name)}}));
  }
  if (parts.size() < 3) return status(404);
  auto it = items_.find(parts[2]);
  // The id must be of the kind named in the path, so a file's id under "folders" is not found. A
  // "web_link" appears in listings but matches neither kind.
  if (it == items_.end() || it->second.type != kind) return status(404);
  if (parts.size() == 4 && parts[3] == "items" && request.method == "GET") {
    // Comes after the token and folder checks, so a forced failure does not hide a 401 or 404.
    if (failListings_) return status(500);
    // Missing fields mean offset 0 and 100 entries. A request for 5000 is cut to kMaxPage, so the
    // client has to go by the entries it received and the total count.
    const std::string offset = field(query, "offset"), limit = field(query, "limit");
    return {.headers = {{"Content-Type", "application/json"}},
            .body = listing(parts[2], offset.empty() ? 0 : std::stoul(offset),
                            std::min<std::size_t>(limit.empty() ? 100 : std::stoul(limit), kMaxPage))};
  }
  if (parts.size() == 4 && parts[3] == "content" && request.method == "GET") {
    return {.body = it->second.content, .cutAfterBodyBytes = cutContents_};
  }
  if (parts.size() != 3) return status(404);
  if (request.method == "DELETE") {
    bool hasChildren = false;
    for (const auto& [child, entry] : items_) hasChildren = hasChildren || entry.parent == parts[2];
    // A folder that still has children goes only when the query asks for it; otherwise nothing is
    // removed.
    if (kind == "folder" && hasChildren && query.find("recursive=true") == std::string::npos) return status(400);
    removeTree(parts[2]);
    return {.status = 204};
  }
  if (request.method == "PUT") {
    std::string name = body["name"].stringValue().value_or("");
    if (name.empty()) return status(400);
    if (nameTaken(it->second.parent, name)) return status(409);
    // Only the name changes, whatever else the body holds; id, parent and content stay.
    it->second.name = name;
    return json(200,
                Value(platform::Dictionary{{"type", Value(kind)}, {"id", Value(parts[2])}, {"name", Value(name)}}));
  }
  return status(405);
}

TestHttpResponse BoxService::upload(const TestHttpRequest& request) {
  std::lock_guard guard(lock_);
  auto bearer = request.header("Authorization").value_or("");
  if (!bearer.starts_with("Bearer ") || !accessTokens_.count(bearer.substr(7))) return status(401);
  auto type = request.header("Content-Type").value_or("");
  auto mark = type.find("boundary=");
  if (mark == std::string::npos) return status(400);
  // 9 is the length of "boundary=". The rest of the header is taken as the boundary, so it must
  // come last and without quotes.
  std::string delimiter = "--" + type.substr(mark + 9);
  std::optional<Value> attributes;
  std::optional<std::string> content;
  for (std::size_t at = request.body.find(delimiter); at != std::string::npos;) {
    // The 2 skips the line break after the delimiter. After the closing delimiter no blank line
    // follows, so the search below fails and the loop ends.
    std::size_t headersStart = at + delimiter.size() + 2;
    std::size_t headersEnd = request.body.find("\r\n\r\n", headersStart);
    if (headersEnd == std::string::npos) break;
    // The line break before a delimiter belongs to the delimiter, so it is searched for together
    // with it and kept out of the data.
    std::size_t next = request.body.find("\r\n" + delimiter, headersEnd);
    if (next == std::string::npos) break;
    std::string headers = request.body.substr(headersStart, headersEnd - headersStart);
    std::string data = request.body.substr(headersEnd + 4, next - headersEnd - 4);
    if (headers.find("name=\"attributes\"") != std::string::npos) attributes = Value::fromJSON(data);
    if (headers.find("name=\"file\"") != std::string::npos) content = data;
    // Steps over that line break, so that the next round again starts on the delimiter itself.
    at = next + 2;
  }
  // The two parts may come in either order, but both are needed. The name and parent come from the
  // attributes; a file name in the other part's headers is not read.
  if (!attributes || !content) return status(400);
  std::string name = (*attributes)["name"].stringValue().value_or("");
  std::string parent = (*attributes)["parent"]["id"].stringValue().value_or("");
  if (!items_.count(parent)) return status(404);
  if (nameTaken(parent, name)) return status(409);
  std::string id = std::to_string(nextId_++);
  items_[id] = {"file", name, parent, *content};
  return json(201, Value(platform::Dictionary{{"total_count", Value(1)}}));
}

}  // namespace peers
