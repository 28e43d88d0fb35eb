#pragma once
// The RAR library's calls that extraction uses -- open an archive, read the next entry's header,
// process the entry (skip it, or test it so that its data is handed to a callback block by
// block), close -- answered by libarchive's RAR reader. The parts of a volume set are found
// beside the archive ("x.part1.rar", "x.part2.rar"... or "x.rar", "x.r00", "x.r01"...).
#include <clocale>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace tandor::archives {

struct RarHeader {
  // The entry's name as UTF-8 (see rarEntryName for names not marked as Unicode); nullopt when
  // it cannot be read as text.
  std::optional<std::string> fileName;
  // When the entry was last changed; nullopt when its header does not say.
  std::optional<std::time_t> modified;
  bool isDirectory = false;
  bool isRegularFile = false;
  // The size of the entry's data as its header declares it; nullopt when the header leaves it open.
  std::optional<std::uint64_t> declaredSize;
};

class RarArchive {
 public:
  enum class Status { Success, EndArchive, BadData, Stopped };
  enum class Operation { Skip, Test };

  // The data callback: for kProcessData, parameter 1 points at the bytes and parameter 2 is
  // their count. An answer of -1 stops the processing.
  static constexpr unsigned kProcessData = 1;
  using Callback = int (*)(unsigned message, void* userData, std::intptr_t parameter1, std::intptr_t parameter2);

  // nullptr when the archive cannot be opened as RAR.
  static std::unique_ptr<RarArchive> open(const std::filesystem::path& path);
  ~RarArchive();
  RarArchive(const RarArchive&) = delete;
  RarArchive& operator=(const RarArchive&) = delete;

  Status readHeader(RarHeader& header);
  // Processes the entry whose header was read last. Testing hands over no more bytes than the
  // header declares, and answers BadData when the data runs past that size or ends before it.
  Status processFile(Operation operation);
  void setCallback(Callback callback, void* userData) {
    callback_ = callback;
    userData_ = userData;
  }

  // The archive and the other parts of its volume set, in order.
  static std::vector<std::filesystem::path> findVolumes(const std::filesystem::path& archive);

 private:
  RarArchive();

  ::archive* reader_ = nullptr;
  Callback callback_ = nullptr;
  void* userData_ = nullptr;
  std::optional<std::uint64_t> declaredSize_;  // of the entry whose header was read last
  // Names are converted to UTF-8 whatever the process's locale: this thread uses a UTF-8
  // locale while the archive is open.
  locale_t utf8Locale_ = nullptr;
  locale_t previousLocale_ = nullptr;
};

}  // namespace tandor::archives
