#pragma once
// One download of the download manager, as kept in its list file: the address being fetched
// (for a multi-part download, the current part's), the file's name in the Downloads folder, its
// state and sizes, and for a multi-part download the addresses of the parts not yet finished.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/net/HeldAnswer.h"
#include "platform/net/HttpClient.h"

namespace tandor {

class DownloadObject : public platform::Archivable {
 public:
  static constexpr const char* archiveClassName = "DownloadObject";
  enum Status : std::int32_t { kRunning = 0, kPausedOrFailed = 1, kSuspended = 2 };
  // The part addresses, shared between the entry and the multi-part step that made it.
  using PartList = std::shared_ptr<std::vector<std::string>>;

  std::string fileUrl;
  std::string fileName;
  std::int32_t status = kRunning;
  std::uint64_t contentLength = 0;
  std::uint64_t bytesReceived = 0;
  PartList fileMultipleUrl;  // nullptr for a single download
  // The ETag or Last-Modified of the file whose bytes the temporary file holds, so that a resume
  // continues only that file; empty when unknown (the next start fetches from byte 0).
  std::string validator;
  std::shared_ptr<platform::HttpTask> fileRequest;  // not archived
  // The answer its first start takes over instead of asking the server (not archived).
  std::shared_ptr<platform::HeldAnswer> heldAnswer;
  std::optional<platform::TimePoint> timeStarted;   // not archived

  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // nullptr when the record has no address or a name that is not a plain file name.
  static std::shared_ptr<DownloadObject> initWithCoder(platform::KeyedUnarchiver& coder);
};

}  // namespace tandor
