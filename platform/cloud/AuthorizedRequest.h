#pragma once
// Sends a request of a cloud client with the session's bearer token. A 401 answer is retried
// once after a refresh of the tokens; a refresh that fails is reported through the hooks, so
// that the client can announce that its session needs a new sign-in. Without a session the
// request goes as it is, signed by the caller's own headers, and is never retried. Everything
// reports on the main run loop. Credentials (the token, and an Authorization header among the
// extra ones) go only to the origins the client names as its own; redirects elsewhere drop them.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/OAuth2Session.h"
#include "platform/net/HttpClient.h"

namespace platform {

struct CloudReply {
  HttpResponse response;
  std::string body;                // empty when the body went to a file
  std::optional<HttpError> error;  // no complete answer, or a status that is not a success
  bool ok() const { return !error; }
  long status() const { return response.statusCode; }
};

struct AuthorizedRequestHooks {
  std::function<void()> tokensRefreshed;
  // The session holds no token that works: a new sign-in is needed.
  std::function<void()> authorizationFailed;
};

struct AuthorizedRequestOptions {
  // The body goes into a temporary file in this path's folder (see CloudDownloadFile), which
  // takes the path only once the body is complete, and never over a file already there (the
  // request then fails with kHttpErrorFileManagement): a failed or cancelled transfer, or a quit
  // on the way, never leaves a cut file under the real name, and the temporary file is gone.
  // A body announced larger than the free space is refused before a byte of it is written, and
  // the transfer stops at the first write that fails: both fail with kFileDownloadErrorNoSpace
  // ("not enough free space") when the disk is full.
  std::optional<std::filesystem::path> downloadPath;
  std::function<void(const HttpProgress&)> onProgress;
  // Extra header lines besides the authorization.
  HttpHeaders headers;
  // The origins ("scheme://host:port", Url::origin) that may see the credentials.
  std::vector<std::string> credentialOrigins;
};

using CloudCompletion = std::function<void(const CloudReply&)>;

// A running request with its retry; cancel() stops both, removes the download's temporary file,
// and nothing is reported afterwards.
class CloudTask {
 public:
  void cancel();
  bool isCancelled() const { return cancelled_; }
  // Stops the transfer under way, which then reports nothing more; the caller reports the end.
  void stopTransfer();
  void setCurrent(std::shared_ptr<HttpTask> task) { current_ = std::move(task); }
  // The hidden temporary file being written (empty: none, or an unnamed one), removed by cancel().
  void setTemporaryFile(std::filesystem::path path) { temporary_ = std::move(path); }

 private:
  bool cancelled_ = false;
  std::shared_ptr<HttpTask> current_;
  std::filesystem::path temporary_;
};

std::shared_ptr<CloudTask> sendAuthorized(const std::shared_ptr<OAuth2Session>& session, HttpRequest request,
                                          AuthorizedRequestHooks hooks, CloudCompletion done,
                                          AuthorizedRequestOptions options = {});

}  // namespace platform
