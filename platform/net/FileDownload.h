#pragma once
// File downloads through the HTTP client: the body goes to a temporary file on the client's own
// thread and, once complete, is moved to its destination. A download that finds its temporary
// file continues it with a Range request: a 206 answer for that range appends, a 200 answer
// starts again from byte 0, a 206 for any other range fails. Answers that are not 2xx fail and
// leave the temporary file as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/net/HttpClient.h"

namespace platform {

struct FileDownloadRequest {
  HttpRequest request;  // its range and Accept-Encoding are the download's to set
  std::filesystem::path destination;
  std::filesystem::path temporary;
  bool allowResume = true;  // continue from an existing temporary file
};

// Reported on the main run loop, never after the task's cancel(). Sizes are 64-bit: the size
// announcement is the whole file's (on resume too), and on resume the bytes already on disk
// are reported once, before the new ones.
struct FileDownloadCallbacks {
  std::function<void(std::uint64_t bytes)> onSizeAnnounced;
  std::function<void(std::uint64_t bytes)> onBytesReceived;
  std::function<void()> onFinished;
  // kHttpErrorFileManagement when the files could not be written or moved.
  std::function<void(const HttpError&)> onFailed;
};

// Starts the download at once; the task's cancel() stops it and keeps the temporary file.
std::shared_ptr<HttpTask> startFileDownload(FileDownloadRequest request, FileDownloadCallbacks callbacks);

}  // namespace platform
