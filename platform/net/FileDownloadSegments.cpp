#include "platform/net/FileDownloadSegments.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FileDownload.h"

namespace platform {
namespace {

// The chain of parts on the client's thread: the joined file, the part being fetched and where
// it began in the file.
class SegmentChain : public std::enable_shared_from_this<SegmentChain> {
 public:
  SegmentChain(FileDownloadSegmentsRequest request, std::shared_ptr<HttpTask> task,
               FileDownloadSegmentsCallbacks callbacks)
      : request_(std::move(request)),
        task_(std::move(task)),
        callbacks_(std::make_shared<FileDownloadSegmentsCallbacks>(std::move(callbacks))),
        index_(request_.first),
        partStart_(request_.joinedBytes) {}
  ~SegmentChain() {
    if (fd_ >= 0) ::close(fd_);
  }

  void startPart() {
    HttpRequest http;
    http.url = (*request_.segments)[index_];
    // The file's own bytes, as they are joined.
    http.headers.emplace_back("Accept-Encoding", "identity");
    HttpTransferEvents events;
    auto self = shared_from_this();
    events.beforeStart = [self](HttpRequest&) { return self->open(); };
    events.response = [self](const HttpResponse& response) { self->checkResponse(response); };
    events.data = [self](std::string_view bytes) { return self->write(bytes); };
    events.done = [self](const std::optional<HttpError>& error) { self->partDone(error); };
    HttpClient::shared().startTransfer(task_, std::move(http), std::move(events));
  }

 private:
  // A part that is no success, or announced larger than the free space, fails before its body.
  void checkResponse(const HttpResponse& response) {
    long long length = response.expectedContentLength();
    if (!response.isSuccess()) {
      verdict_ = HttpError{kHttpErrorBadServerResponse, "the server answered " + std::to_string(response.statusCode)};
    } else if (length > 0 && !fitsOnDisk(request_.joined.parent_path(), static_cast<std::uint64_t>(length))) {
      verdict_ = HttpError{kFileDownloadErrorNoSpace, "not enough free space for the " + std::to_string(length) +
                                                          " bytes of a part of " + request_.joined.string()};
    }
    if (verdict_) return;
    std::uint64_t announced = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    onMain([announced](FileDownloadSegmentsCallbacks& c) {
      if (c.onPartSizeAnnounced) c.onPartSizeAnnounced(announced);
    });
  }

  // The joined file, opened once and cut back to the whole parts before the first.
  std::optional<HttpError> open() {
    if (fd_ >= 0) return std::nullopt;
    fd_ = ::open(request_.joined.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(partStart_)) != 0) return fileError();
    return std::nullopt;
  }

  std::optional<HttpError> write(std::string_view bytes) {
    if (verdict_) return verdict_;
    if (task_->isCancelled()) return HttpError{kHttpErrorCancelled, "cancelled"};
    while (!bytes.empty()) {
      ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(partEnd_));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = ENOSPC;  // a write of nothing: no room
      if (n <= 0) return verdict_ = fileError();
      bytes.remove_prefix(static_cast<std::size_t>(n));
      partEnd_ += static_cast<std::uint64_t>(n);
      if (pending_->fetch_add(static_cast<std::uint64_t>(n)) == 0) flushReceived();
    }
    return std::nullopt;
  }

  // Byte counts are gathered while one report is on its way, so a fast part posts few.
  void flushReceived() {
    onMain([pending = pending_](FileDownloadSegmentsCallbacks& c) {
      std::uint64_t bytes = pending->exchange(0);
      if (bytes && c.onBytesReceived) c.onBytesReceived(bytes);
    });
  }

  void partDone(std::optional<HttpError> error) {
    // Cancelled: the file is left to the next start, which may already be writing it.
    if (task_->isCancelled()) return;
    if (!error) error = verdict_;
    if (error) {
      // The part is cut off: the joined file ends with whole parts.
      if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(partStart_)) != 0) error = fileError();
      std::size_t index = index_;
      onMain([index, error = *error](FileDownloadSegmentsCallbacks& c) {
        if (c.onFailed) c.onFailed(index, error);
      });
      return;
    }
    partStart_ = partEnd_;
    std::size_t index = index_;
    std::uint64_t joined = partEnd_;
    onMain([index, joined](FileDownloadSegmentsCallbacks& c) {
      if (c.onPartJoined) c.onPartJoined(index, joined);
    });
    if (++index_ < request_.segments->size()) {
      verdict_.reset();
      startPart();
      return;
    }
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) {
      auto failure = fileError();
      onMain([index, failure](FileDownloadSegmentsCallbacks& c) {
        if (c.onFailed) c.onFailed(index, failure);
      });
      return;
    }
    onMain([](FileDownloadSegmentsCallbacks& c) {
      if (c.onFinished) c.onFinished();
    });
  }

  HttpError fileError() const {
    int code = isOutOfSpaceError(errno) ? kFileDownloadErrorNoSpace : kHttpErrorFileManagement;
    return HttpError{code, "cannot write " + request_.joined.string() + ": " + std::strerror(errno)};
  }

  template <class Deliver>
  void onMain(Deliver deliver) {
    RunLoop::main().performOnMainThread([task = task_, callbacks = callbacks_, deliver = std::move(deliver)] {
      if (!task->isCancelled()) deliver(*callbacks);
    });
  }

  FileDownloadSegmentsRequest request_;
  std::shared_ptr<HttpTask> task_;
  std::shared_ptr<FileDownloadSegmentsCallbacks> callbacks_;
  std::size_t index_;
  std::uint64_t partStart_;             // where the current part begins in the joined file
  std::uint64_t partEnd_ = partStart_;  // the end of its bytes so far
  int fd_ = -1;
  std::optional<HttpError> verdict_;
  std::shared_ptr<std::atomic<std::uint64_t>> pending_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace

std::shared_ptr<HttpTask> startFileDownloadSegments(FileDownloadSegmentsRequest request,
                                                    FileDownloadSegmentsCallbacks callbacks) {
  auto task = std::make_shared<HttpTask>();
  if (!request.segments || request.first >= request.segments->size()) {
    RunLoop::main().performOnMainThread([task, callbacks = std::move(callbacks)] {
      if (!task->isCancelled() && callbacks.onFinished) callbacks.onFinished();
    });
    return task;
  }
  std::make_shared<SegmentChain>(std::move(request), task, std::move(callbacks))->startPart();
  return task;
}

}  // namespace platform
