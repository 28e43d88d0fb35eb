/*
 * Answers HTTP requests from a map of paths to entries, in place of real cloud storage. answer
 * receives each request: the connect page and media downloads need no signature, whereas the rest
 * must pass signedRequest before api, and from there fileOperation, handles it. The test's own
 * calls read and change the same entries_ under lock_. answer holds that lock while api and its
 * helpers run, so they must not call the public methods that take it, since std::mutex cannot be
 * locked twice by one thread.
 */
#include "tests/peers/DropboxService.h"

#include "platform/cloud/OAuth2Session.h"
#include "platform/foundation/Value.h"
#include "platform/net/PercentEncoding.h"

namespace peers {

using platform::Value;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;

namespace {

TestHttpResponse json(int status, const Value& value) { return testsupport::jsonAnswer(status, value.toJSON()); }

TestHttpResponse error(int status, const std::string& text) {
  return json(status, Value(platform::Dictionary{{"error", Value(text)}}));
}

std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// The value of a field of "a=b&c=d", decoded.
std::string formField(std::string_view form, const std::string& name) {
  // The form is put behind a dummy address so that the URL query parser can read it. A missing
  // field and an empty one both give "".
  return platform::queryField("http://form.invalid/?" + std::string(form), name).value_or("");
}

// The quoted value of `name` in an OAuth header, decoded.
std::string headerField(const std::string& header, const std::string& name) {
  // Matching the =" along with the name keeps a search for oauth_token from stopping at
  // oauth_token_secret. The + 2 below skips those two characters.
  auto start = header.find(name + "=\"");
  if (start == std::string::npos) return {};
  start += name.size() + 2;
  auto end = header.find('"', start);
  if (end == std::string::npos) return {};
  return platform::percentDecode(header.substr(start, end - start)).value_or("");
}

// "/a/b" gives "/a" and "/a" gives "/". The root comes out as its own parent, so code that lists
// children has to leave "/" out.
std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Gives the one spelling used as a key in entries_: a leading slash, no doubled slashes and none
// at the end. "a//b/" becomes "/a/b", and an empty path becomes "/".
std::string normalized(const std::string& path) {
  std::string out = "/";
  for (char c : path) {
    if (c == '/' && out.back() == '/') continue;
    out += c;
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

// Members are built in the order of their declaration, so the lock and the maps exist before
// server_ is given the handler that uses them.
DropboxService::DropboxService() : server_([this](const TestHttpRequest& request) { return answer(request); }) {
  entries_["/"] = {true, ""};
}

void DropboxService::addFolder(const std::string& path) {
  std::lock_guard guard(lock_);
  entries_[normalized(path)] = {true, ""};
}

// Replaces whatever is at the path. Parent folders are not created: after adding "/a/b" alone,
// exists("/a") is still false.
void DropboxService::addFile(const std::string& path, const std::string& content) {
  std::lock_guard guard(lock_);
  entries_[normalized(path)] = {false, content};
}

bool DropboxService::exists(const std::string& path) const {
  std::lock_guard guard(lock_);
  return entries_.count(normalized(path)) > 0;
}

std::optional<std::string> DropboxService::content(const std::string& path) const {
  std::lock_guard guard(lock_);
  auto it = entries_.find(normalized(path));
  return it == entries_.end() || it->second.folder ? std::nullopt : std::optional<std::string>(it->second.content);
}

std::vector<std::string> DropboxService::childrenOf(const std::string& folder) const {
  std::lock_guard guard(lock_);
  std::vector<std::string> names;
  for (const auto& [path, entry] : entries_) {
    // Compares the direct parent, so deeper entries are left out. Names come in the map's sorted
    // order.
    if (path != "/" && parentOf(path) == normalized(folder)) names.push_back(path.substr(path.rfind('/') + 1));
  }
  return names;
}

// Takes lock_ itself, so answer calls it before locking. The token and its secret share one
// number, as in "token-1" and "secret-1", and the caller's state goes back unchanged for it to
// compare.
std::string DropboxService::linkCallback(const std::string& connectURL) {
  std::lock_guard guard(lock_);
  std::string token = "token-" + std::to_string(nextToken_);
  std::string secret = "secret-" + std::to_string(nextToken_++);
  secrets_[token] = secret;
  return platform::queryField(connectURL, "callback").value_or("") + "?" +
         platform::formEncode({{"oauth_token", token},
                               {"oauth_token_secret", secret},
                               {"uid", kUserId},
                               {"state", platform::queryField(connectURL, "state").value_or("")}});
}

// Stays in force until called with false. It affects requests for new links; a /media/ address
// handed out earlier is still served.
void DropboxService::failMediaLinks(bool fail) {
  std::lock_guard guard(lock_);
  failMedia_ = fail;
}

std::vector<std::string> DropboxService::requestLines() const {
  std::vector<std::string> lines;
  for (const auto& request : server_.requests()) lines.push_back(request.method + " " + request.target);
  return lines;
}

// Expects lock_ to be held. In OAuth 1 PLAINTEXT the signature is the application's secret, "&",
// then the token's secret, so its end must match the secret stored for the token named in the same
// header.
bool DropboxService::signedRequest(const TestHttpRequest& request) const {
  auto header = request.header("Authorization").value_or("");
  auto it = secrets_.find(headerField(header, "oauth_token"));
  return header.starts_with("OAuth ") && it != secrets_.end() &&
         headerField(header, "oauth_signature").ends_with("&" + it->second);
}

TestHttpResponse DropboxService::answer(const TestHttpRequest& request) {
  std::string path = pathOf(request.target);
  if (path == "/1/connect") {
    std::string callback = linkCallback(base() + request.target);
    // The user allows the link once the page is shown: the page goes to the callback after its
    // load, as a click would (a navigation asked for while the document still parses can be
    // dropped by the engine when its own load finishes).
    return {.headers = {{"Content-Type", "text/html"}},
            .body =
                "<html><body>Dropbox connect<script>addEventListener('load', () => setTimeout(() => "
                "{ location.href = '" +
                callback + "'; }, 0));</script></body></html>"};
  }
  if (path.starts_with("/media/")) {
    std::lock_guard guard(lock_);
    // "/media" has 6 characters, so the slash after it stays and begins the path: "/media/a.txt"
    // looks up "/a.txt".
    auto it = entries_.find(normalized(platform::percentDecode(path.substr(6)).value_or("")));
    if (it == entries_.end() || it->second.folder) return error(404, "Not found");
    return {.body = it->second.content};
  }
  std::lock_guard guard(lock_);
  if (!signedRequest(request)) return error(401, "Unauthorized");
  return api(request, path);
}

std::string DropboxService::metadataJSON(const std::string& path, bool withContents) const {
  // at throws for a path that is not there, so callers check or create the entry first.
  const Entry& entry = entries_.at(path);
  platform::Dictionary fields{{"path", Value(path)},
                              {"is_dir", Value(entry.folder)},
                              {"bytes", Value(static_cast<std::int64_t>(entry.content.size()))}};
  if (withContents && entry.folder) {
    platform::Array contents;
    for (const auto& [child, item] : entries_) {
      if (child != "/" && parentOf(child) == path) {
        // Children are described without their own contents, which stops the recursion after one
        // level. Their text is parsed again so that they nest as objects and not as quoted
        // strings.
        contents.push_back(*Value::fromJSON(metadataJSON(child, false)));
      }
    }
    fields["contents"] = Value(std::move(contents));
  }
  return Value(fields).toJSON();
}

std::string DropboxService::freeName(const std::string& path) const {
  if (!entries_.count(path)) return path;
  auto dot = path.rfind('.');
  // A dot counts only within the last name: "/a/b.txt" becomes "/a/b (1).txt", but "/v1.2/notes"
  // becomes "/v1.2/notes (1)".
  bool hasExtension = dot != std::string::npos && dot > path.rfind('/');
  std::string stem = hasExtension ? path.substr(0, dot) : path;
  std::string extension = hasExtension ? path.substr(dot) : "";
  for (int n = 1;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!entries_.count(candidate)) return candidate;
  }
}

// Runs with lock_ held and the signature checked. The target comes without its query; what follows
// the prefix is decoded and normalized, so a bare "/1/metadata/dropbox" means the root.
TestHttpResponse DropboxService::api(const TestHttpRequest& request, const std::string& target) {
  auto accountPath = [&](const std::string& prefix) {
    return normalized(platform::percentDecode(target.substr(prefix.size())).value_or(""));
  };
  if (target == "/1/account/info") {
    // The uid is a number here, but text in the callback address.
    return json(200,
                Value(platform::Dictionary{{"uid", Value(std::stoll(kUserId))}, {"display_name", Value("Test User")}}));
  }
  if (target.starts_with("/1/metadata/dropbox")) {
    std::string path = accountPath("/1/metadata/dropbox");
    if (!entries_.count(path)) return error(404, "Path '" + path + "' not found");
    return {.headers = {{"Content-Type", "application/json"}}, .body = metadataJSON(path, true)};
  }
  if (target.starts_with("/1/fileops/")) return fileOperation(target.substr(11), request.body);
  if (target.starts_with("/1/files/dropbox") && request.method == "GET") {
    auto it = entries_.find(accountPath("/1/files/dropbox"));
    if (it == entries_.end() || it->second.folder) return error(404, "File not found");
    return {.body = it->second.content};
  }
  if (target.starts_with("/1/files_put/dropbox") && request.method == "PUT") {
    std::string path = accountPath("/1/files_put/dropbox");
    if (!entries_.count(parentOf(path)) || !entries_.at(parentOf(path)).folder) return error(404, "No such folder");
    // The parent is checked first, then a free name is chosen, so an upload never overwrites. The
    // answer carries the final path, from which the client learns of a changed name.
    path = freeName(path);
    entries_[path] = {false, request.body};
    return {.headers = {{"Content-Type", "application/json"}}, .body = metadataJSON(path, false)};
  }
  if (target.starts_with("/1/media/dropbox") && request.method == "POST") {
    std::string path = accountPath("/1/media/dropbox");
    if (failMedia_ || !entries_.count(path)) return error(404, "Media link not available");
    return json(200, Value(platform::Dictionary{{"url", Value(base() + "/media" + path)},
                                                {"expires", Value("Thu, 01 Jan 2099 00:00:00 +0000")}}));
  }
  return error(404, "Unknown call");
}

TestHttpResponse DropboxService::fileOperation(const std::string& operation, const std::string& form) {
  if (formField(form, "root") != "dropbox") return error(400, "Bad root");
  if (operation == "delete") {
    std::string path = normalized(formField(form, "path"));
    if (path == "/" || !entries_.count(path)) return error(404, "Path not found");
    // The added slash limits this to real descendants: deleting "/a" takes "/a/b" along but leaves
    // "/ab".
    std::erase_if(entries_, [&](const auto& item) { return item.first == path || item.first.starts_with(path + "/"); });
    return {.headers = {{"Content-Type", "application/json"}}, .body = "{\"is_deleted\": true}"};
  }
  if (operation == "create_folder") {
    std::string path = normalized(formField(form, "path"));
    if (entries_.count(path)) return error(403, "A file already exists at path '" + path + "'");
    entries_[path] = {true, ""};
    return {.headers = {{"Content-Type", "application/json"}}, .body = metadataJSON(path, false)};
  }
  if (operation == "move") {
    std::string from = normalized(formField(form, "from_path"));
    std::string to = normalized(formField(form, "to_path"));
    if (!entries_.count(from)) return error(404, "Path not found");
    if (entries_.count(to)) return error(403, "A file already exists at path '" + to + "'");
    // Renamed entries are gathered apart, so the loop cannot meet them again when the target sorts
    // later. Moving "/a" to "/b" turns "/a/x" into "/b" + "/x".
    std::map<std::string, Entry> moved;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->first == from || it->first.starts_with(from + "/")) {
        moved[to + it->first.substr(from.size())] = it->second;
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    entries_.merge(moved);
    return {.headers = {{"Content-Type", "application/json"}}, .body = metadataJSON(to, false)};
  }
  return error(404, "Unknown operation");
}

}  // namespace peers
