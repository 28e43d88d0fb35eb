#pragma once
// File downloads through the HTTP client: the body goes to a temporary file on the client's own
// thread and, once complete, is moved to its destination on the main thread, never over a file
// already there. A download that finds its temporary file and knows the validator (ETag, else
// Last-Modified) of the file those bytes came from continues it with a Range request made
// conditional by If-Range:
// a 206 answer for that range appends, a 200 answer (the file changed) starts again from byte 0,
// a 206 for any other range or of another validator fails and empties the temporary file.
// A file announced larger than its disk's free space fails before a byte is written, and a
// download that fills its disk (its space or its inodes) fails too: either way with
// kFileDownloadErrorNoSpace, its temporary file removed, so that no hidden file keeps the disk full.
// Without a validator the temporary file is started over: bytes of unknown origin are never
// joined to new ones. Answers that are not 2xx fail and leave the temporary file as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/net/HeldAnswer.h"
#include "platform/net/HttpClient.h"

namespace platform {

// The download does not fit on its disk.
inline constexpr int kFileDownloadErrorNoSpace = 9;

// The pace a download has to keep instead of an overall limit: after half a minute, on average
// at least 1 KiB a second, rising to 16 KiB a second for large files.
inline constexpr RateFloorLimits kDownloadRateFloor{std::chrono::seconds(30), 1024, 16 * 1024,
                                                    std::chrono::seconds(64)};

struct FileDownloadRequest {
  HttpRequest request;  // its range and Accept-Encoding are the download's to set
  std::filesystem::path destination;
  std::filesystem::path temporary;
  bool allowResume = true;  // continue from an existing temporary file
  // The validator that onValidator reported for the bytes in the temporary file; empty when unknown.
  std::string resumeValidator;
  // An answer already received for the request (a page's download, held by the web engine): it
  // is taken over instead of asking the server again.
  std::shared_ptr<HeldAnswer> heldAnswer;
};

// Reported on the main run loop, never after the task's cancel(). Sizes are 64-bit: the size
// announcement is the whole file's (on resume too), and on resume the bytes already on disk
// are reported once, before the new ones.
struct FileDownloadCallbacks {
  std::function<void(std::uint64_t bytes)> onSizeAnnounced;
  std::function<void(std::uint64_t bytes)> onBytesReceived;
  std::function<void()> onFinished;
  // kFileDownloadErrorNoSpace when the file does not fit on its disk, kHttpErrorFileManagement
  // when the files could not be written or moved for another reason.
  std::function<void(const HttpError&)> onFailed;
  // The validator of an answer that starts the temporary file from byte 0 (empty when the server
  // sent none, or only a weak ETag): what a later resume passes as resumeValidator.
  std::function<void(const std::string& validator)> onValidator;
  // The body is complete, but something now exists at the destination: it is never replaced, and
  // the whole body stays in the temporary file for the caller to place. Without this callback the
  // download fails with kHttpErrorFileManagement instead.
  std::function<void()> onDestinationTaken;
};

// Starts the download at once; the task's cancel() stops it and keeps the temporary file.
std::shared_ptr<HttpTask> startFileDownload(FileDownloadRequest request, FileDownloadCallbacks callbacks);

}  // namespace platform
