/*
 * Downloads one picture at a time into memory and hands the decoded image, or null, to the
 * caller's completion. start() sets off the request and a deadline; whichever ends the fetch, a
 * finished, failed, oversized or late answer, goes through finish(), which decodes, clears the
 * state and reports. cancel() ends a fetch silently.
 */
#include "shell/HouseAdPictureFetch.h"

#include "platform/foundation/Log.h"

namespace tandor {

HouseAdPictureFetch::~HouseAdPictureFetch() { cancel(); }

void HouseAdPictureFetch::start(const std::string& url, Completion completion) {
  cancel();
  completion_ = std::move(completion);
  status_ = 0;
  body_.clear();
  platform::HttpRequest request;
  request.url = url;
  request.timeoutSeconds = kHouseAdFetchTimeoutSeconds;
  platform::HttpCallbacks callbacks;
  callbacks.onResponse = [this](const platform::HttpResponse& response) { status_ = response.statusCode; };
  callbacks.onData = [this](std::string_view bytes) {
    // Checked before appending, so body_ stays within 4194304 bytes: with 4194000 held, a piece of
    // 500 ends the fetch.
    if (body_.size() + bytes.size() > kHouseAdPictureMaxBytes) {
      platform::logWarning("house ad: the picture is larger than allowed");
      finish(false);
      return;
    }
    body_.append(bytes);
  };
  callbacks.onFinished = [this] { finish(status_ >= 200 && status_ < 300); };
  callbacks.onFailed = [this](const platform::HttpError& error) {
    platform::logWarning("house ad: fetching the picture failed: " + error.message);
    finish(false);
  };
  task_ = platform::HttpClient::shared().start(std::move(request), std::move(callbacks));
  deadline_.start(kHouseAdFetchTimeoutSeconds, false, [this] {
    platform::logWarning("house ad: fetching the picture timed out");
    finish(false);
  });
}

void HouseAdPictureFetch::cancel() {
  if (task_) std::exchange(task_, nullptr)->cancel();
  deadline_.stop();
  completion_ = nullptr;
}

void HouseAdPictureFetch::finish(bool succeeded) {
  std::shared_ptr<platform::Image> picture;
  if (succeeded) {
    picture = platform::Image::withData(platform::Data(body_.begin(), body_.end()));
    if (!picture) platform::logWarning("house ad: the answer is not a PNG or JPEG picture");
  }
  // Taken out first because cancel() clears completion_; it is called last, so it may start
  // another fetch.
  auto completion = std::move(completion_);
  cancel();
  if (completion) completion(picture);
}

}  // namespace tandor
