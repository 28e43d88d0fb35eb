/*
 * Carries out file operations on a Dropbox account and reports each outcome to a delegate. An
 * operation builds its request, directly or through sendForm(), and hands send() one function for
 * success and one for failure; send() signs it for the session's first user and later calls one of
 * the two. The success functions use the client and its delegate without checking either, and rely
 * on send() having done so just before. Paths are normalized on their way into a request, while
 * the delegate mostly gets them back as the caller wrote them.
 */
#include "platform/cloud/DropboxRestClient.h"

#include <fstream>

#include "platform/cloud/OAuth2Session.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Value.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"

namespace platform {

namespace {

constexpr const char* kRoot = "dropbox";

// The path with repeated slashes joined and a leading one: "//a//b" is "/a/b".
std::string normalizedPath(const std::string& path) {
  // Starting with the slash gives the path its leading one and means back() always has a character
  // to look at. An empty path becomes "/"; a slash at the end is kept.
  std::string out = "/";
  for (char c : path) {
    if (c == '/' && out.back() == '/') continue;
    out += c;
  }
  return out;
}

// Calls itself for the entries of "contents". An entry without a path is left out of its folder,
// but a missing path at the top makes the whole result nullopt. Without a boolean "is_dir" the
// entry counts as a file.
std::optional<DropboxMetadata> metadataOf(const Value& value) {
  if (!value.isDictionary()) return std::nullopt;
  auto path = value["path"].stringValue();
  if (!path || path->empty()) return std::nullopt;
  DropboxMetadata metadata;
  metadata.path = *path;
  metadata.isDirectory = value["is_dir"].isBool() && value["is_dir"].boolValue();
  if (const Value* contents = value.find("contents"); contents && contents->isArray()) {
    for (const auto& entry : contents->array()) {
      if (auto child = metadataOf(entry)) metadata.contents.push_back(std::move(*child));
    }
  }
  return metadata;
}

// Begins with the transport's message and replaces it only by a non-empty string in the body's
// "error"; a body that is not JSON, or has another kind of value there, leaves the message as it
// was.
DropboxError errorOf(const CloudReply& reply, const std::string& path) {
  DropboxError error{reply.status(), path, reply.error ? reply.error->message : ""};
  // The service explains a refusal in its body's "error".
  if (auto body = Value::fromJSON(reply.body); body && body->isDictionary()) {
    if (auto text = (*body)["error"].stringValue(); text && !text->empty()) error.description = *text;
  }
  return error;
}

// An unknown or zero total gives 0 instead of a division by zero; 512 of 2048 gives 0.25.
double fraction(long long done, long long total) {
  return total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
}

}  // namespace

// "/a/b.txt" gives "b.txt", a path without a slash is returned whole, and one that ends in a slash
// gives an empty name.
std::string DropboxMetadata::filename() const {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<DropboxMetadata> parseDropboxMetadata(std::string_view json) {
  auto value = Value::fromJSON(json);
  return value ? metadataOf(*value) : std::nullopt;
}

// The client has to be owned by a shared_ptr: send() and the progress functions use
// weak_from_this(), which would otherwise be empty, and every answer would be dropped.
std::shared_ptr<DropboxRestClient> DropboxRestClient::initWithSession(DropboxSession& session) {
  return std::shared_ptr<DropboxRestClient>(new DropboxRestClient(session));
}

// Escapes the path one component at a time, so that its slashes stay separators. "metadata" with
// "//x/../y" gives "/1/metadata/dropbox/x/%2E%2E/y". The root gives "/1/metadata/dropbox/", since
// the loop has nothing to do, and a slash at the end of a longer path is dropped.
std::string DropboxRestClient::accountAddress(const std::string& what, const std::string& path) {
  std::string address = "/1/" + what + "/" + kRoot;
  std::string normal = normalizedPath(path);
  std::size_t start = 1;
  address += "/";
  while (start < normal.size()) {
    auto end = normal.find('/', start);
    if (start > 1) address += "/";
    std::string component = normal.substr(start, end == std::string::npos ? end : end - start);
    // "." and ".." are names here: escaped, so that nothing on the way reads them as steps.
    address += component == "." ? "%2E" : component == ".." ? "%2E%2E" : percentEncodeQueryComponent(component);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return address;
}

// The path serves only to label errors. With no linked user or no stored credentials, failed is
// called with a 401 before send() returns, and no request is made.
void DropboxRestClient::send(HttpRequest request, const std::string& path,
                             std::function<void(const CloudReply&)> succeeded,
                             std::function<void(const DropboxError&)> failed, AuthorizedRequestOptions options) {
  auto users = session_.userIds();
  auto credentials = users.empty() ? std::nullopt : session_.credentialStoreForUserId(users.front());
  if (!credentials) {
    failed(DropboxError{401, path, kDropboxNotLinkedDescription});
    return;
  }
  // Added to the options' headers, which sendAuthorized keeps from origins other than those named
  // below. With no session passed to it, this header is the only signature and a 401 is not
  // retried.
  options.headers.emplace_back("Authorization", session_.authorizationHeader(*credentials));
  options.credentialOrigins = {Url::originOf(DropboxSession::hosts().api),
                               Url::originOf(DropboxSession::hosts().content)};
  std::weak_ptr<DropboxRestClient> weak = weak_from_this();
  sendAuthorized(
      nullptr, std::move(request), {},
      [weak, path, succeeded, failed](const CloudReply& reply) {
        // If the client is gone or has no delegate by now, the answer is dropped. Otherwise self
        // keeps the client alive during the call, which the success and failure functions need
        // because they hold a bare this, even if the delegate lets go of the client meanwhile.
        auto self = weak.lock();
        if (!self || !self->delegate_) return;
        if (reply.ok()) {
          succeeded(reply);
        } else {
          failed(errorOf(reply, path));
        }
      },
      std::move(options));
}

void DropboxRestClient::sendForm(const std::string& what,
                                 const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::string& path, std::function<void(const CloudReply&)> succeeded,
                                 std::function<void(const DropboxError&)> failed) {
  HttpRequest request;
  request.method = "POST";
  request.url = DropboxSession::hosts().api + "/1/" + what;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = formEncode(fields);
  send(std::move(request), path, std::move(succeeded), std::move(failed));
}

std::function<void(const DropboxError&)> DropboxRestClient::failureTo(FailureCall call) {
  // Checks the delegate itself, because send() also calls this directly for an account that is not
  // linked, ahead of its own check.
  return [this, call](const DropboxError& error) {
    if (delegate_) (delegate_->*call)(error);
  };
}

void DropboxRestClient::loadAccountInfo() {
  HttpRequest request;
  request.url = DropboxSession::hosts().api + "/1/account/info";
  send(
      std::move(request), "",
      [this](const CloudReply& reply) {
        auto info = Value::fromJSON(reply.body);
        const Value* uid = info ? info->find("uid") : nullptr;
        // The id may come as a number or as a string; the delegate gets a string either way.
        if (!uid || !(uid->isInteger() || uid->isString())) {
          delegate_->restClientLoadAccountInfoFailedWithError(
              DropboxError{reply.status(), "", "Bad account information."});
          return;
        }
        delegate_->restClientLoadedAccountInfo(uid->isString() ? uid->string() : std::to_string(uid->integerValue()));
      },
      failureTo(&DropboxRestClientDelegate::restClientLoadAccountInfoFailedWithError));
}

void DropboxRestClient::loadMetadata(const std::string& path) {
  HttpRequest request;
  request.url = DropboxSession::hosts().api + accountAddress("metadata", path) + "?list=true&file_limit=25000";
  send(
      std::move(request), path,
      [this, path](const CloudReply& reply) {
        auto metadata = parseDropboxMetadata(reply.body);
        // A successful status with a body that cannot be used still counts as a failure, so the
        // error may carry a status such as 200.
        if (!metadata) {
          delegate_->restClientLoadMetadataFailedWithError(DropboxError{reply.status(), path, "Bad metadata."});
          return;
        }
        delegate_->restClientLoadedMetadata(*metadata);
      },
      failureTo(&DropboxRestClientDelegate::restClientLoadMetadataFailedWithError));
}

// The request carries the normalized path, but the delegate gets the caller's spelling back and
// can match it with what it asked for.
void DropboxRestClient::deletePath(const std::string& path) {
  sendForm(
      "fileops/delete", {{"root", kRoot}, {"path", normalizedPath(path)}}, path,
      [this, path](const CloudReply&) { delegate_->restClientDeletedPath(path); },
      failureTo(&DropboxRestClientDelegate::restClientDeletePathFailedWithError));
}

void DropboxRestClient::createFolder(const std::string& path) {
  sendForm(
      "fileops/create_folder", {{"root", kRoot}, {"path", normalizedPath(path)}}, path,
      [this, path](const CloudReply& reply) {
        auto metadata = parseDropboxMetadata(reply.body);
        // The folder exists by now, so an unreadable answer is not a failure: an empty directory
        // entry under the normalized path stands in for it.
        delegate_->restClientCreatedFolder(metadata.value_or(DropboxMetadata{normalizedPath(path), true, {}}));
      },
      failureTo(&DropboxRestClientDelegate::restClientCreateFolderFailedWithError));
}

// Success names both paths; a failure names only the source.
void DropboxRestClient::moveFrom(const std::string& fromPath, const std::string& toPath) {
  sendForm(
      "fileops/move", {{"root", kRoot}, {"from_path", normalizedPath(fromPath)}, {"to_path", normalizedPath(toPath)}},
      fromPath, [this, fromPath, toPath](const CloudReply&) { delegate_->restClientMovedPath(fromPath, toPath); },
      failureTo(&DropboxRestClientDelegate::restClientMovePathFailedWithError));
}

void DropboxRestClient::loadFile(const std::string& path, const std::string& intoPath) {
  HttpRequest request;
  request.url = DropboxSession::hosts().content + accountAddress("files", path);
  AuthorizedRequestOptions options;
  options.downloadPath = intoPath;
  std::weak_ptr<DropboxRestClient> weak = weak_from_this();
  // Called while the transfer runs, outside the check in send(), so it takes its own weak
  // reference and looks for the delegate itself. Nothing is reported while the total size is
  // unknown.
  options.onProgress = [weak, intoPath](const HttpProgress& progress) {
    auto self = weak.lock();
    if (self && self->delegate_ && progress.expectedBytesToReceive > 0) {
      self->delegate_->restClientLoadProgressForFile(fraction(progress.bytesReceived, progress.expectedBytesToReceive),
                                                     intoPath);
    }
  };
  send(
      std::move(request), path, [this, intoPath](const CloudReply&) { delegate_->restClientLoadedFile(intoPath); },
      failureTo(&DropboxRestClientDelegate::restClientLoadFileFailedWithError), std::move(options));
}

void DropboxRestClient::uploadFile(const std::string& filename, const std::string& toPath,
                                   const std::optional<std::string>& parentRev, const std::string& fromPath) {
  // A folder of "/" gives "//a.txt" here, which accountAddress() joins to "/a.txt"; progress and
  // errors show the unjoined form.
  std::string destination = toPath + "/" + filename;
  // Tried before any request is built. The status is 0 because no server has answered, and the
  // delegate is checked here since send() is not involved.
  if (!std::ifstream(fromPath, std::ios::binary).is_open()) {
    if (delegate_) {
      delegate_->restClientUploadFileFailedWithError(
          DropboxError{0, destination, "The file " + fromPath + " cannot be read."});
    }
    return;
  }
  HttpRequest request;
  request.method = "PUT";
  request.url = DropboxSession::hosts().content + accountAddress("files_put", destination) + "?overwrite=false" +
                (parentRev ? "&parent_rev=" + percentEncodeQueryComponent(*parentRev) : "");
  request.headers = {{"Content-Type", "application/octet-stream"}};
  request.bodyFile = fromPath;  // streamed from the disk while it goes out
  AuthorizedRequestOptions options;
  std::weak_ptr<DropboxRestClient> weak = weak_from_this();
  options.onProgress = [weak, destination, fromPath](const HttpProgress& progress) {
    auto self = weak.lock();
    if (self && self->delegate_ && progress.expectedBytesToSend > 0) {
      self->delegate_->restClientUploadProgressForFile(fraction(progress.bytesSent, progress.expectedBytesToSend),
                                                       destination, fromPath);
    }
  };
  send(
      std::move(request), destination,
      [this, destination, fromPath](const CloudReply& reply) {
        // The service names the path it stored the file under (another one when the name was taken).
        auto metadata = parseDropboxMetadata(reply.body);
        // Without a readable answer the file is taken to be stored where it was sent.
        delegate_->restClientUploadedFile(metadata ? metadata->path : normalizedPath(destination), fromPath);
      },
      failureTo(&DropboxRestClientDelegate::restClientUploadFileFailedWithError), std::move(options));
}

void DropboxRestClient::loadStreamableURL(const std::string& path) {
  HttpRequest request;
  request.method = "POST";
  request.url = DropboxSession::hosts().api + accountAddress("media", path);
  send(
      std::move(request), path,
      [this, path](const CloudReply& reply) {
        auto answer = Value::fromJSON(reply.body);
        auto url = answer && answer->isDictionary() ? (*answer)["url"].stringValue() : std::nullopt;
        // An answer without an address is of no use to the caller, so it is reported as a failure
        // even though the request succeeded.
        if (!url || url->empty()) {
          delegate_->restClientLoadStreamableURLFailedWithError(
              DropboxError{reply.status(), path, "The service gave no address for the file."});
          return;
        }
        delegate_->restClientLoadedStreamableURL(*url, path);
      },
      failureTo(&DropboxRestClientDelegate::restClientLoadStreamableURLFailedWithError));
}

}  // namespace platform
