#pragma once
// One download of the download manager, as kept in its list file: the address being fetched
// (for a multi-part download, the current part's), the file's name in the Downloads folder, its
// state and sizes, and for a multi-part download which part it is at and how many bytes the parts
// before it joined into. The parts' addresses are saved once, in a file of their own (the manager's
// part list): what is saved for each part finished stays the same few bytes, however many parts.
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
  // The addresses of every part of a multi-part download, in order; never changed once made.
  using PartList = std::shared_ptr<const std::vector<std::string>>;

  std::string fileUrl;
  std::string fileName;
  std::int32_t status = kRunning;
  std::uint64_t contentLength = 0;
  std::uint64_t bytesReceived = 0;
  PartList fileMultipleUrl;  // nullptr for a single download (and until a saved one's list is read)
  // A multi-part download: the part being fetched, and the size of the joined file of the parts
  // before it (nullopt: not known, as in lists saved before it was kept).
  std::optional<std::size_t> partIndex;
  std::optional<std::uint64_t> joinedBytes;
  // The ETag or Last-Modified of the file whose bytes the temporary file holds, so that a resume
  // continues only that file; empty when unknown (the next start fetches from byte 0).
  std::string validator;
  std::shared_ptr<platform::HttpTask> fileRequest;  // not archived
  // The answer its first start takes over instead of asking the server (not archived).
  std::shared_ptr<platform::HeldAnswer> heldAnswer;
  std::optional<platform::TimePoint> timeStarted;  // not archived

  // The parts still to fetch, the current one among them.
  std::size_t partsLeft() const;

  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // nullptr when the record has no address or a name that is not a plain file name.
  static std::shared_ptr<DownloadObject> initWithCoder(platform::KeyedUnarchiver& coder);
};

}  // namespace tandor
