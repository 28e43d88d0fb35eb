#include "platform/net/FileDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace platform {
namespace {

// Small pieces are gathered to this size before they are written; a piece at least as large
// goes to the file at once, without a copy: copying large pieces through a buffer that outgrows
// the processor's cache costs more than the write itself.
constexpr std::size_t kWriteSize = 256 * 1024;
constexpr auto kLongestHold = std::chrono::milliseconds(200);

HttpError fileError(const std::string& what, const std::filesystem::path& path) {
  int code = isOutOfSpaceError(errno) ? kFileDownloadErrorNoSpace : kHttpErrorFileManagement;
  return HttpError{code, what + " " + path.string() + ": " + std::strerror(errno)};
}

HttpError noSpaceError(const std::filesystem::path& path, std::uint64_t bytes) {
  return HttpError{kFileDownloadErrorNoSpace,
                   "not enough free space for the " + std::to_string(bytes) + " bytes of " + path.string()};
}

// "bytes FIRST-LAST/TOTAL": FIRST and TOTAL (nullopt for "*"), or nullopt when malformed.
struct ContentRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> total;
};
std::optional<ContentRange> parseContentRange(const std::string& value) {
  unsigned long long first = 0, last = 0, total = 0;
  if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) == 3) return ContentRange{first, total};
  if (std::sscanf(value.c_str(), "bytes %llu-%llu/*", &first, &last) == 2) return ContentRange{first, std::nullopt};
  return std::nullopt;
}

// The validator that If-Range may carry: a strong ETag, else Last-Modified, else none.
std::string validatorOf(const HttpResponse& response) {
  auto etag = response.header("ETag");
  if (etag && !etag->empty() && !text::startsWith(*etag, "W/")) return *etag;
  return response.header("Last-Modified").value_or("");
}

// The download's state on the client's thread, and its reports to the main run loop.
class DownloadWriter {
 public:
  DownloadWriter(FileDownloadRequest request, std::shared_ptr<HttpTask> task, FileDownloadCallbacks callbacks)
      : request_(std::move(request)),
        task_(std::move(task)),
        callbacks_(std::make_shared<FileDownloadCallbacks>(std::move(callbacks))) {}
  ~DownloadWriter() {
    if (fd_ >= 0) ::close(fd_);
  }

  std::optional<HttpError> open(HttpRequest& http) {
    std::error_code ec;
    bool resumable = request_.allowResume && !request_.resumeValidator.empty();
    auto existing = resumable ? std::filesystem::file_size(request_.temporary, ec) : 0;
    if (ec) existing = 0;
    fd_ = ::open(request_.temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (existing ? 0 : O_TRUNC), 0644);
    if (fd_ < 0) return fileError("cannot create", request_.temporary);
    if (existing && ::lseek(fd_, static_cast<off_t>(existing), SEEK_SET) < 0) {
      return fileError("cannot continue", request_.temporary);
    }
    resumeFrom_ = existing;
    if (existing) {
      // The range only if the file is still the one those bytes came from; else the whole file.
      http.range = HttpRequest::ByteRange{static_cast<long long>(existing), std::nullopt};
      std::erase_if(http.headers, [](const auto& h) { return text::toLower(h.first) == "if-range"; });
      http.headers.emplace_back("If-Range", request_.resumeValidator);
    }
    // The file's own bytes: a range counts them, and sizes announced are the file's.
    std::erase_if(http.headers, [](const auto& h) { return text::toLower(h.first) == "accept-encoding"; });
    http.headers.emplace_back("Accept-Encoding", "identity");
    return std::nullopt;
  }

  void response(const HttpResponse& response) {
    if (!response.isSuccess()) {
      verdict_ = HttpError{kHttpErrorBadServerResponse, "the server answered " + std::to_string(response.statusCode)};
      return;
    }
    long long length = response.expectedContentLength();
    std::uint64_t announced = length >= 0 ? static_cast<std::uint64_t>(length) : 0;
    if (response.statusCode == 206) {
      auto range = parseContentRange(response.header("Content-Range").value_or(""));
      if (!range || resumeFrom_ == 0 || range->first != resumeFrom_) {
        verdict_ = HttpError{kHttpErrorBadServerResponse, "the server sent another part of the file than asked"};
        return;
      }
      // A server that ignores If-Range may send a part of a changed file: its bytes are not joined
      // to the old ones, and the next start fetches the file from byte 0.
      auto validator = validatorOf(response);
      if (!validator.empty() && validator != request_.resumeValidator) {
        verdict_ = HttpError{kHttpErrorBadServerResponse, "the file changed on the server since the download began"};
        if (::ftruncate(fd_, 0) != 0) verdict_ = fileError("cannot restart", request_.temporary);
        return;
      }
      announced = range->total.value_or(resumeFrom_ + announced);
      if (!roomFor(announced - std::min(announced, resumeFrom_))) return;
      announce(announced, resumeFrom_);
      return;
    }
    if (resumeFrom_ > 0) {
      // The whole file again: start it over.
      if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
        verdict_ = fileError("cannot restart", request_.temporary);
        return;
      }
      resumeFrom_ = 0;
    }
    if (!roomFor(announced)) return;
    onMain([validator = validatorOf(response)](FileDownloadCallbacks& c) {
      if (c.onValidator) c.onValidator(validator);
    });
    announce(announced, 0);
  }

  std::optional<HttpError> write(std::string_view bytes) {
    if (verdict_) return verdict_;
    // A cancelled download writes nothing more: a new one may already continue the same file.
    if (task_->isCancelled()) return HttpError{kHttpErrorCancelled, "cancelled"};
    if (held_.empty() && bytes.size() >= kWriteSize) return writeOut(bytes);
    held_.append(bytes);
    if (held_.size() >= kWriteSize) return writeHeld();
    return std::nullopt;
  }

  // A slow download still shows its progress: what is held is written after a short while too.
  void tick() {
    if (held_.empty() || verdict_ || task_->isCancelled()) return;
    if (std::chrono::steady_clock::now() - lastWrite_ >= kLongestHold) writeHeld();
  }

  void done(std::optional<HttpError> error) {
    if (!error) error = verdict_;
    // The bytes held back belong in the file even when the transfer broke off (a resume continues
    // after them), but not once cancelled.
    if (!verdict_ && !task_->isCancelled()) {
      if (auto failed = writeHeld(); failed && !error) error = failed;
    }
    if (fd_ >= 0 && ::close(fd_) != 0 && !error) error = fileError("cannot write", request_.temporary);
    fd_ = -1;
    // A download that does not fit keeps nothing: a hidden partial file would fill the disk for good.
    if (error && error->code == kFileDownloadErrorNoSpace) ::unlink(request_.temporary.c_str());
    // A cancelled download leaves its temporary file where it is, even when it was complete.
    if (!error && task_->isCancelled()) return;
    flushReceived();
    if (error) {
      onMain([error](FileDownloadCallbacks& c) { report(c, error, false); });
      return;
    }
    // The complete file takes its name on the main thread, where downloads are cancelled: one
    // cancelled after its last byte came keeps its temporary file too, rather than lying complete
    // under its name with no report of it. A rename in the file's own folder costs no more than
    // the report.
    onMain([temporary = request_.temporary, destination = request_.destination](FileDownloadCallbacks& c) {
      auto ec = moveWithoutReplacing(temporary, destination);
      std::optional<HttpError> moveError;
      if (ec) {
        errno = ec.value();
        moveError = fileError("cannot move the download to", destination);
      }
      report(c, moveError, ec == std::errc::file_exists);
    });
  }

 private:
  static void report(FileDownloadCallbacks& c, const std::optional<HttpError>& error, bool destinationTaken) {
    if (destinationTaken && c.onDestinationTaken) {
      c.onDestinationTaken();
    } else if (error) {
      if (c.onFailed) c.onFailed(*error);
    } else if (c.onFinished) {
      c.onFinished();
    }
  }

  // Whether the `bytes` still to come fit beside what the disk holds; else the download's verdict
  // is that they do not. (An unknown size, 0, is checked by the writes alone.)
  bool roomFor(std::uint64_t bytes) {
    if (fitsOnDisk(request_.temporary.parent_path(), bytes)) return true;
    verdict_ = noSpaceError(request_.temporary, bytes);
    return false;
  }

  template <class Deliver>
  void onMain(Deliver deliver) {
    RunLoop::main().performOnMainThread([task = task_, callbacks = callbacks_, deliver = std::move(deliver)] {
      if (!task->isCancelled()) deliver(*callbacks);
    });
  }

  // Small pieces of the body (under a speed limit, say) are written to the file, and counted as
  // received, in larger blocks.
  std::optional<HttpError> writeHeld() {
    auto error = writeOut(held_);
    held_.clear();
    return error;
  }

  std::optional<HttpError> writeOut(std::string_view bytes) {
    const std::size_t size = bytes.size();
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = ENOSPC;  // a write of nothing: no room
      if (n <= 0) return verdict_ = fileError("cannot write", request_.temporary);
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    addReceived(size);
    lastWrite_ = std::chrono::steady_clock::now();
    return std::nullopt;
  }

  void announce(std::uint64_t size, std::uint64_t onDisk) {
    onMain([size, onDisk](FileDownloadCallbacks& c) {
      if (c.onSizeAnnounced) c.onSizeAnnounced(size);
      if (onDisk && c.onBytesReceived) c.onBytesReceived(onDisk);
    });
  }

  // Byte counts are gathered while one report is on its way, so a fast download posts few.
  void addReceived(std::uint64_t bytes) {
    if (bytes && pending_->fetch_add(bytes) == 0) flushReceived();
  }
  void flushReceived() {
    onMain([pending = pending_](FileDownloadCallbacks& c) {
      std::uint64_t bytes = pending->exchange(0);
      if (bytes && c.onBytesReceived) c.onBytesReceived(bytes);
    });
  }

  FileDownloadRequest request_;
  std::shared_ptr<HttpTask> task_;
  std::shared_ptr<FileDownloadCallbacks> callbacks_;
  std::shared_ptr<std::atomic<std::uint64_t>> pending_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  int fd_ = -1;
  std::string held_;
  std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
  std::uint64_t resumeFrom_ = 0;
  std::optional<HttpError> verdict_;
};

}  // namespace

std::shared_ptr<HttpTask> startFileDownload(FileDownloadRequest request, FileDownloadCallbacks callbacks) {
  auto task = std::make_shared<HttpTask>();
  HttpRequest http = request.request;
  // A download may rightly take hours: no overall limit, but a pace it has to keep.
  http.deadlineSeconds.reset();
  http.rateFloor = kDownloadRateFloor;
  std::shared_ptr<HeldAnswer> held = std::move(request.heldAnswer);
  auto writer = std::make_shared<DownloadWriter>(std::move(request), task, std::move(callbacks));
  HttpTransferEvents events;
  events.beforeStart = [writer](HttpRequest& r) { return writer->open(r); };
  events.response = [writer](const HttpResponse& r) { writer->response(r); };
  events.data = [writer](std::string_view bytes) { return writer->write(bytes); };
  events.done = [writer](const std::optional<HttpError>& error) { writer->done(error); };
  events.tick = [writer] { writer->tick(); };
  if (held) {
    held->deliver(task, std::move(http), std::move(events));
  } else {
    HttpClient::shared().startTransfer(task, std::move(http), std::move(events));
  }
  return task;
}

}  // namespace platform
