/*
 * Turns file and folder operations on Box into HTTP requests and reads listings back from JSON.
 * The operations build a request from the current hosts and pass it to send(), which adds the
 * session's notifications and the origins that may see the token, then leaves signing and the
 * retry to sendAuthorized. A listing runs through folderItemsFrom, one request per page, carrying
 * along what was gathered so far. The hosts are kept outside the client, so that its constructor
 * can already read them.
 */
#include "platform/cloud/BoxClient.h"

#include <algorithm>
#include <fstream>

#include "platform/foundation/Files.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"

namespace platform {

namespace {

// The most pages of one folder's listing, and the entries asked for (and kept at most) from each.
// A server whose count keeps promising more pages ends the listing here, with the entries
// gathered so far; one that answers more entries than asked has the rest of its page dropped.
constexpr std::size_t kMostListingPages = 200;
constexpr std::size_t kListingPageEntries = 1000;

Guarded<BoxClient::Hosts>& storedHosts() {
  static Guarded<BoxClient::Hosts> hosts;
  return hosts;
}

std::string jsonText(const Dictionary& fields) { return Value(fields).toJSON(); }

// For "a.txt" and "12" this is {"name": "a.txt", "parent": {"id": "12"}}, the shape that both a
// new folder and an upload's attributes take.
Dictionary nameAndParent(const std::string& name, const std::string& parentId) {
  return {{"name", Value(name)}, {"parent", Value(Dictionary{{"id", Value(parentId)}})}};
}

HttpRequest jsonRequest(std::string method, std::string url, const Dictionary& fields) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = jsonText(fields);
  return request;
}

}  // namespace

// Gives nullopt when the text is not JSON or holds no "entries" array; a bad entry inside the
// array is skipped and does not fail the page. An entry without a name is kept, with an empty one.
std::optional<BoxCollection> parseBoxCollection(std::string_view json) {
  auto value = Value::fromJSON(json);
  const Value* entries = value ? value->find("entries") : nullptr;
  if (!entries || !entries->isArray()) return std::nullopt;
  BoxCollection collection;
  // Counted before the filter below, because the next page's offset is built from it: of 1000
  // entries sent with 2 unusable, 998 are kept, yet the next request must start at 1000, or 2
  // entries would come twice.
  collection.pageSize = entries->array().size();
  const Value* total = value->find("total_count");
  // A missing, non-numeric, zero or negative count falls back to this page's size, which ends the
  // listing with this page.
  collection.totalCount = total && total->isNumber() && total->integerValue() > 0
                              ? static_cast<std::size_t>(total->integerValue())
                              : collection.pageSize;
  for (const auto& entry : entries->array()) {
    if (!entry.isDictionary()) continue;
    BoxItem item;
    item.type = entry["type"].stringValue().value_or("");
    item.id = entry["id"].stringValue().value_or("");
    item.name = entry["name"].stringValue().value_or("");
    if (item.type.empty() || item.id.empty()) continue;
    collection.entries.push_back(std::move(item));
  }
  return collection;
}

// The hosts are stored first, because configureSession() reads them back to build the sign-in and
// token addresses.
void BoxClient::setHosts(Hosts hosts) {
  storedHosts().set(std::move(hosts));
  shared().configureSession();
}

BoxClient::Hosts BoxClient::hosts() { return storedHosts().get(); }

BoxClient& BoxClient::shared() {
  static BoxClient client;
  return client;
}

BoxClient::BoxClient() : session_(std::make_shared<OAuth2Session>(OAuth2Config{})) { configureSession(); }

// Changes a copy of the session's config and sets it back whole, so that a client id and secret
// already given survive a change of hosts.
void BoxClient::configureSession() {
  OAuth2Config config = session_->config();
  Hosts where = hosts();
  config.authorizeURL = where.account + "/api/oauth2/authorize";
  config.tokenURL = where.api + "/oauth2/token";
  config.redirectURI = kRedirectURI;
  session_->setConfig(std::move(config));
}

void BoxClient::setClientCredentials(const std::string& clientId, const std::string& clientSecret) {
  OAuth2Config config = session_->config();
  config.clientId = clientId;
  config.clientSecret = clientSecret;
  session_->setConfig(std::move(config));
}

std::shared_ptr<CloudTask> BoxClient::send(HttpRequest request, CloudCompletion done,
                                           AuthorizedRequestOptions options) {
  const void* object = session_.get();
  AuthorizedRequestHooks hooks;
  hooks.tokensRefreshed = [object] {
    NotificationCenter::defaultCenter().post(kBoxSessionTokensRefreshedNotification, object);
  };
  // Whether there is a refresh token is noted now, before the request goes out, so that the choice
  // of notification does not depend on what a failed refresh leaves in the session.
  hooks.authorizationFailed = [object, hadRefreshToken = !session_->refreshToken().empty()] {
    NotificationCenter::defaultCenter().post(
        hadRefreshToken ? kBoxSessionRefreshErrorNotification : kBoxSessionAuthenticationErrorNotification, object);
  };
  // Replaces any origins in the caller's options. The hosts are read anew for each request, so a
  // change through setHosts() also moves where the token may go.
  options.credentialOrigins = {Url::originOf(hosts().api), Url::originOf(hosts().upload)};
  return sendAuthorized(session_, std::move(request), std::move(hooks), std::move(done), std::move(options));
}

void BoxClient::folderItems(const std::string& folderId, ListingCompletion done) {
  folderItemsFrom(folderId, BoxCollection{}, std::move(done));
}

// Fetches one page and, from its answer, calls itself for the next. For 2500 entries the offsets
// are 0, 1000 and 2000; the third page brings the sum to 2500, no longer below the total, and the
// listing is reported together with that last page's reply.
void BoxClient::folderItemsFrom(const std::string& folderId, BoxCollection gathered, ListingCompletion done,
                                std::size_t pagesFetched) {
  const std::size_t offset = gathered.pageSize;
  HttpRequest request;
  request.url = hosts().api + "/2.0/folders/" + percentEncodeQueryComponent(folderId) +
                "/items?fields=type,id,name&limit=" + std::to_string(kListingPageEntries) +
                (offset > 0 ? "&offset=" + std::to_string(offset) : "");
  send(std::move(request), [this, folderId, gathered = std::move(gathered), done,
                            pages = pagesFetched + 1](const CloudReply& reply) mutable {
    auto page = reply.ok() ? parseBoxCollection(reply.body) : std::nullopt;
    // A failed page fails the whole listing: a part of a folder is never shown as all of it.
    if (!page) {
      done(std::nullopt, reply);
      return;
    }
    // The minimum keeps resize from filling up a short page with blank items.
    page->entries.resize(std::min(page->entries.size(), kListingPageEntries));
    for (auto& entry : page->entries) gathered.entries.push_back(std::move(entry));
    gathered.pageSize += page->pageSize;
    gathered.totalCount = page->totalCount;
    // An empty page ends the listing even when the count promised more, and so does the last
    // page allowed.
    if (page->pageSize > 0 && gathered.pageSize < gathered.totalCount && pages < kMostListingPages) {
      folderItemsFrom(folderId, std::move(gathered), std::move(done), pages);
      return;
    }
    done(gathered, reply);
  });
}

void BoxClient::deleteFile(const std::string& fileId, CloudCompletion done) {
  HttpRequest request;
  request.method = "DELETE";
  request.url = hosts().api + "/2.0/files/" + percentEncodeQueryComponent(fileId);
  send(std::move(request), std::move(done));
}

void BoxClient::deleteFolder(const std::string& folderId, bool recursive, CloudCompletion done) {
  HttpRequest request;
  request.method = "DELETE";
  request.url =
      hosts().api + "/2.0/folders/" + percentEncodeQueryComponent(folderId) + (recursive ? "?recursive=true" : "");
  send(std::move(request), std::move(done));
}

void BoxClient::createFolder(const std::string& name, const std::string& parentId, CloudCompletion done) {
  send(jsonRequest("POST", hosts().api + "/2.0/folders", nameAndParent(name, parentId)), std::move(done));
}

void BoxClient::renameFile(const std::string& fileId, const std::string& name, CloudCompletion done) {
  send(jsonRequest("PUT", hosts().api + "/2.0/files/" + percentEncodeQueryComponent(fileId), {{"name", Value(name)}}),
       std::move(done));
}

void BoxClient::renameFolder(const std::string& folderId, const std::string& name, CloudCompletion done) {
  send(jsonRequest("PUT", hosts().api + "/2.0/folders/" + percentEncodeQueryComponent(folderId),
                   {{"name", Value(name)}}),
       std::move(done));
}

// A file already at the path makes the download fail; it is not replaced.
void BoxClient::downloadFile(const std::string& fileId, const std::string& path, CloudCompletion done) {
  HttpRequest request;
  request.url = hosts().api + "/2.0/files/" + percentEncodeQueryComponent(fileId) + "/content";
  AuthorizedRequestOptions options;
  options.downloadPath = path;
  send(std::move(request), std::move(done), std::move(options));
}

void BoxClient::uploadFile(const std::string& localPath, const std::string& name, const std::string& parentId,
                           CloudCompletion done) {
  // Opened only to see that it can be read, and closed again at once. This failure is reported
  // before uploadFile returns, without any request.
  if (!std::ifstream(localPath, std::ios::binary).is_open()) {
    CloudReply reply;
    reply.error = HttpError{kHttpErrorFileDoesNotExist, "The file " + localPath + " cannot be read."};
    done(reply);
    return;
  }
  // The form streams the file from the disk while it goes out; it is never held in memory.
  HttpRequest request;
  request.method = "POST";
  request.url = hosts().upload + "/api/2.0/files/content";
  // The name wanted in the folder travels in the attributes' JSON; the file part itself carries
  // the fixed name "upload".
  request.form = {{.name = "attributes", .text = jsonText(nameAndParent(name, parentId))},
                  {.name = "file", .file = localPath, .fileName = "upload", .contentType = "application/octet-stream"}};
  send(std::move(request), std::move(done));
}

void BoxClient::performAuthorizationCodeGrant(const std::string& redirectURL, OAuth2Session::Completion done) {
  const void* object = session_.get();
  // The notification is posted before done is called; after a failure, done alone gets the error.
  session_->performAuthorizationCodeGrant(redirectURL, [object, done](const std::optional<HttpError>& error) {
    if (!error) NotificationCenter::defaultCenter().post(kBoxSessionAuthenticatedNotification, object);
    done(error);
  });
}

}  // namespace platform
