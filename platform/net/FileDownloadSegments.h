#pragma once
// A file joined from segments (the parts of a segment playlist), fetched one after the other on
// the HTTP client's own thread and each appended to the joined file as it comes, so that a part
// costs its transfer and no more: no file of its own, no trip through the main run loop between
// parts. The joined file only ever ends with whole parts: a part that fails (an answer that is
// not 2xx, a broken transfer, a full disk) is cut off again; after a cancel the file may end with
// a piece of the part on its way, which the next start cuts off (see `joinedBytes`).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

namespace platform {

struct FileDownloadSegmentsRequest {
  std::shared_ptr<const std::vector<std::string>> segments;  // the addresses of every part, in order
  std::size_t first = 0;                                     // the part to start with
  std::filesystem::path joined;   // created when missing; cut to `joinedBytes` before the first part
  std::uint64_t joinedBytes = 0;  // the bytes of the parts before `first`
};

// Reported on the main run loop, in order, never after the task's cancel().
struct FileDownloadSegmentsCallbacks {
  // A part's answer has come: its announced size (0 when unknown); its bytes follow, reported
  // as they are written (gathered while a report is on its way).
  std::function<void(std::uint64_t bytes)> onPartSizeAnnounced;
  std::function<void(std::uint64_t bytes)> onBytesReceived;
  // The part `index` is in the joined file, which now holds `joinedBytes`.
  std::function<void(std::size_t index, std::uint64_t joinedBytes)> onPartJoined;
  // Every part is in.
  std::function<void()> onFinished;
  // The part `index` failed and is not in the joined file: kFileDownloadErrorNoSpace when the
  // disk is full, kHttpErrorFileManagement when the joined file cannot be written otherwise.
  std::function<void(std::size_t index, const HttpError&)> onFailed;
};

// Starts at once; the task's cancel() stops it.
std::shared_ptr<HttpTask> startFileDownloadSegments(FileDownloadSegmentsRequest request,
                                                    FileDownloadSegmentsCallbacks callbacks);

}  // namespace platform
