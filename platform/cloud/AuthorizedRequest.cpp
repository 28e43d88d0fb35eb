/*
 * Sends a request with the session's bearer token, refreshes the tokens once after a 401 and sends
 * it again. A download is streamed to a hidden file that takes its final name on success.
 * sendAuthorized() makes an Attempt that the callbacks share and keep alive; start() runs one
 * transfer, and refreshThenRetry() may call it a second time. Outcomes go through finish(), which
 * drops them once the task is cancelled.
 */
#include "platform/cloud/AuthorizedRequest.h"

#include <algorithm>
#include <limits>

#include "platform/cloud/CloudDownloadFile.h"
#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/Text.h"
#include "platform/net/FileDownload.h"
#include "platform/net/Url.h"

namespace platform {

// The flag is set before the transfer is cancelled, so a callback that this brings on already
// finds the task cancelled and finish() stays silent. The caller's completion is then not called.
void CloudTask::cancel() {
  cancelled_ = true;
  if (current_) current_->cancel();
  std::error_code ec;
  if (!temporary_.empty()) std::filesystem::remove(temporary_, ec);
  temporary_.clear();
}

// Ends the transfer without marking the task cancelled, so that finish() can still deliver the
// error that made it stop.
void CloudTask::stopTransfer() {
  if (current_) current_->cancel();
}

namespace {

constexpr const char* kNoSpaceForDownload = "There is not enough free space on the device to download this file.";

// `request` is kept as the caller gave it; start() adds headers to a copy, so a retry does not
// carry the old token along.
struct Attempt {
  std::shared_ptr<OAuth2Session> session;
  HttpRequest request;
  AuthorizedRequestHooks hooks;
  CloudCompletion done;
  AuthorizedRequestOptions options;
  std::shared_ptr<CloudTask> task;
  bool retried = false;
  bool authorized = false;  // the credentials went with the request
};

void start(const std::shared_ptr<Attempt>& attempt);

// The reply goes to the caller; a download's file takes its name first if the reply is a
// success, and is gone otherwise.
void finish(const std::shared_ptr<Attempt>& attempt, CloudReply reply, std::unique_ptr<CloudDownloadFile> file = {}) {
  if (attempt->task->isCancelled()) return;
  // Withdrawn before the file is placed, so that a later cancel() has no path left to remove.
  attempt->task->setTemporaryFile({});
  if (file && !reply.error) {
    // place() answers with an error code, so a true value means failure. The reply then keeps its
    // successful response beside the error.
    if (auto placed = file->place()) {
      reply.error =
          HttpError{kHttpErrorFileManagement, "The downloaded file could not be placed at " +
                                                  attempt->options.downloadPath->string() + ": " + placed.message()};
    }
  }
  attempt->done(reply);
}

// `refused` is the 401 reply, kept for the case that the refresh fails: the caller then receives
// it rather than the refresh's error.
void refreshThenRetry(const std::shared_ptr<Attempt>& attempt, CloudReply refused) {
  // Set before the refresh, so a second 401 is reported instead of starting another round.
  attempt->retried = true;
  attempt->session->refreshTokens([attempt, refused](const std::optional<HttpError>& error) {
    if (attempt->task->isCancelled()) return;
    if (error) {
      if (attempt->hooks.authorizationFailed) attempt->hooks.authorizationFailed();
      finish(attempt, refused);
      return;
    }
    if (attempt->hooks.tokensRefreshed) attempt->hooks.tokensRefreshed();
    start(attempt);
  });
}

void start(const std::shared_ptr<Attempt>& attempt) {
  HttpRequest request = attempt->request;
  request.handleCookies = false;
  // A download goes to its file as it comes, so its size has no bound here; what is held in
  // memory (a failure's body) is bounded below.
  if (attempt->options.downloadPath) request.maxBodyBytes = std::numeric_limits<std::uint64_t>::max();
  const auto& trusted = attempt->options.credentialOrigins;
  // Credentials go only to the origins listed in the options; an empty list means that none are
  // sent.
  bool mayAuthorize = std::find(trusted.begin(), trusted.end(), Url::originOf(request.url)) != trusted.end();
  // Set from the origin alone, so it is also true when the session had no token to send.
  attempt->authorized = mayAuthorize;
  if (mayAuthorize && attempt->session && !attempt->session->accessToken().empty()) {
    request.headers.emplace_back("Authorization", "Bearer " + attempt->session->accessToken());
  }
  for (const auto& header : attempt->options.headers) {
    // For an unlisted origin the caller's own Authorization header is left out as well, however it
    // is capitalised; other headers go along.
    if (mayAuthorize || text::toLower(header.first) != "authorization") request.headers.push_back(header);
  }

  // Made anew for each transfer, so a retry starts with an empty reply and no file.
  struct State {
    CloudReply reply;
    std::unique_ptr<CloudDownloadFile> file;
    bool stopped = false;  // ended by the download's file, before the transfer's own end
  };
  auto state = std::make_shared<State>();
  // A download that can no longer be stored ends at once: the rest of its body is not fetched.
  auto stopWriting = [attempt, state](std::error_code why) {
    // Set before the transfer is stopped, so that data, failure or end arriving afterwards is
    // ignored and finish() runs only once. The file is let go before the error is reported.
    state->stopped = true;
    state->file.reset();
    attempt->task->stopTransfer();
    const bool full = isOutOfSpaceError(why.value());
    state->reply.error =
        HttpError{full ? kFileDownloadErrorNoSpace : kHttpErrorFileManagement,
                  full ? kNoSpaceForDownload : "The downloaded file could not be written: " + why.message()};
    finish(attempt, state->reply);
  };
  HttpCallbacks callbacks;
  callbacks.onResponse = [attempt, state, stopWriting](const HttpResponse& response) {
    state->reply.response = response;
    if (response.isSuccess() && attempt->options.downloadPath) {
      const long long announced = response.expectedContentLength();
      // A length that is absent or zero skips this check; a disk that fills up is then noticed by
      // a failing write.
      if (announced > 0 &&
          !fitsOnDisk(attempt->options.downloadPath->parent_path(), static_cast<std::uint64_t>(announced))) {
        return stopWriting(std::make_error_code(std::errc::no_space_on_device));
      }
      // Made only for a success, so the body of a refusal or failure does not reach the disk.
      state->file = std::make_unique<CloudDownloadFile>(*attempt->options.downloadPath);
      attempt->task->setTemporaryFile(state->file->hiddenPath());
    }
  };
  callbacks.onData = [attempt, state, stopWriting](std::string_view bytes) {
    if (state->stopped) return;
    if (!state->reply.response.isSuccess() || !attempt->options.downloadPath) {
      constexpr std::size_t kHeldFailureBytes = 1 << 20;  // a failure's explanation, not a file
      // The inner min keeps the subtraction from wrapping. With 1048000 of 1048576 bytes held, 576
      // more are kept and the rest is dropped; without a download path the body is kept whole.
      std::size_t room = kHeldFailureBytes - std::min(kHeldFailureBytes, state->reply.body.size());
      state->reply.body.append(bytes.substr(0, attempt->options.downloadPath ? room : bytes.size()));
      return;
    }
    if (state->file && !state->file->write(bytes)) stopWriting(state->file->failure());
  };
  callbacks.onProgress = [attempt](const HttpProgress& progress) {
    if (attempt->options.onProgress && !attempt->task->isCancelled()) attempt->options.onProgress(progress);
  };
  callbacks.onFailed = [attempt, state](const HttpError& error) {
    if (state->stopped) return;
    state->file.reset();
    state->reply.error = error;
    finish(attempt, state->reply);
  };
  callbacks.onFinished = [attempt, state] {
    if (state->stopped) return;
    CloudReply& reply = state->reply;
    // A 401 from an origin that was not given credentials says nothing about the session, so it
    // brings neither a refresh nor the hook.
    bool refused = reply.status() == 401 && attempt->authorized;
    if (refused && !attempt->retried && attempt->session && !attempt->session->refreshToken().empty()) {
      refreshThenRetry(attempt, reply);
      return;
    }
    // Reached when the retry was refused too, or when there is no refresh token to try.
    if (refused && attempt->hooks.authorizationFailed) attempt->hooks.authorizationFailed();
    if (!reply.response.isSuccess()) {
      reply.error = HttpError{kHttpErrorBadServerResponse,
                              "The server answered with status " + std::to_string(reply.status()) + "."};
    }
    // The file goes along here only; the failure paths release it first.
    finish(attempt, reply, std::move(state->file));
  };
  // On a retry this replaces the finished transfer, so that cancel() reaches the one now running.
  attempt->task->setCurrent(HttpClient::shared().start(std::move(request), std::move(callbacks)));
}

}  // namespace

std::shared_ptr<CloudTask> sendAuthorized(const std::shared_ptr<OAuth2Session>& session, HttpRequest request,
                                          AuthorizedRequestHooks hooks, CloudCompletion done,
                                          AuthorizedRequestOptions options) {
  auto attempt = std::make_shared<Attempt>(Attempt{session, std::move(request), std::move(hooks), std::move(done),
                                                   std::move(options), std::make_shared<CloudTask>()});
  start(attempt);
  return attempt->task;
}

}  // namespace platform
