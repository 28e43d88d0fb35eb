/*
 * Reads RAR archives through libarchive, one entry at a time. open() gathers the volumes and hands
 * them over as one archive, readHeader() steps to the next entry, and processFile() passes that
 * entry's data to the callback or skips it. processFile() checks the data against the size kept by
 * the last readHeader(), so the two belong in turn. While the object lives, the thread that made
 * it runs with a UTF-8 character locale.
 */
#include "files/archives/RarArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdio>
#include <regex>

#include "files/archives/ArchiveEntryName.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

bool isFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Tries the "partN" naming first and the old numbering otherwise. The list holds at least the
// archive itself, and each series ends at its first missing number.
std::vector<std::filesystem::path> RarArchive::findVolumes(const std::filesystem::path& archive) {
  std::string name = archive.filename().string();
  std::filesystem::path folder = archive.parent_path();
  std::vector<std::filesystem::path> volumes;
  std::smatch match;
  static const std::regex newStyle(R"(^(.*)\.part([0-9]+)\.rar$)", std::regex::icase);
  if (std::regex_match(name, match, newStyle)) {
    // "x.part1.rar" onwards, numbered with as many digits as this part's number has.
    std::string stem = match[1].str(), extension = name.substr(name.size() - 4);
    // "x.part01.rar" has width 2, so the names tried are "x.part01.rar", "x.part02.rar" and so on.
    int width = static_cast<int>(match[2].length());
    for (int number = 1;; ++number) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%0*d", width, number);
      auto part = folder / (stem + ".part" + digits + extension);
      if (!isFile(part)) break;
      volumes.push_back(part);
    }
    // The archive is not in the list when an earlier volume is missing: with part 2 gone, opening
    // part 3 finds only part 1. It is then read alone.
    bool found = false;
    for (const auto& v : volumes) found = found || v.filename() == archive.filename();
    if (found) return volumes;
    return {archive};
  }
  volumes.push_back(archive);
  if (name.size() > 4 && (name.ends_with(".rar") || name.ends_with(".RAR"))) {
    // The old numbering: "x.rar", then "x.r00", "x.r01"...
    std::string stem = name.substr(0, name.size() - 4);
    // Two digits are a minimum, so ".r99" is followed by ".r100".
    for (int number = 0; number < 1000; ++number) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".r%02d", number);
      auto part = folder / (stem + suffix);
      if (!isFile(part)) break;
      volumes.push_back(part);
    }
  }
  return volumes;
}

RarArchive::RarArchive() {
  // If the locale cannot be made, the thread keeps its own and the destructor has nothing to
  // restore.
  utf8Locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8Locale_) previousLocale_ = uselocale(utf8Locale_);
}

RarArchive::~RarArchive() {
  if (reader_) archive_read_free(reader_);
  if (utf8Locale_) {
    // uselocale acts on the calling thread, so the object must be destroyed on the thread that
    // created it. The old locale returns first, because a locale in use must not be freed.
    uselocale(previousLocale_);
    freelocale(utf8Locale_);
  }
}

std::unique_ptr<RarArchive> RarArchive::open(const std::filesystem::path& path) {
  // Owns the reader from the start, so that each early return below frees it and restores the
  // locale.
  std::unique_ptr<RarArchive> rar(new RarArchive());
  rar->reader_ = archive_read_new();
  if (!rar->reader_) return nullptr;
  archive_read_support_format_rar(rar->reader_);
  archive_read_support_format_rar5(rar->reader_);
  auto volumes = findVolumes(path);
  std::vector<std::string> names;
  // Filled completely before any pointer is taken: a later push_back could move the strings and
  // leave `list` pointing at freed memory.
  for (const auto& v : volumes) names.push_back(v.string());
  std::vector<const char*> list;
  for (const auto& n : names) list.push_back(n.c_str());
  // libarchive finds the end of the list by this null.
  list.push_back(nullptr);
  if (archive_read_open_filenames(rar->reader_, list.data(), kBlockSize) != ARCHIVE_OK) return nullptr;
  return rar;
}

RarArchive::Status RarArchive::readHeader(RarHeader& header) {
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(reader_, &entry);
  if (status == ARCHIVE_EOF) return Status::EndArchive;
  // A warning still comes with a usable entry, so only worse results count as damage.
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return Status::BadData;
  // Names marked as Unicode (and every RAR 5 name) come converted to this thread's UTF-8; any
  // other name comes as it is stored.
  const char* name = archive_entry_pathname(entry);
  header.fileName = name ? std::optional<std::string>(rarEntryName(name)) : std::nullopt;
  header.modified =
      archive_entry_mtime_is_set(entry) ? std::optional<std::time_t>(archive_entry_mtime(entry)) : std::nullopt;
  header.isDirectory = archive_entry_filetype(entry) == AE_IFDIR;
  header.isRegularFile = archive_entry_filetype(entry) == AE_IFREG;
  header.declaredSize = archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0
                            ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(archive_entry_size(entry)))
                            : std::nullopt;
  // Kept for processFile(), which is not given the header.
  declaredSize_ = header.declaredSize;
  return Status::Success;
}

RarArchive::Status RarArchive::processFile(Operation operation) {
  if (operation == Operation::Skip)
    return archive_read_data_skip(reader_) == ARCHIVE_OK ? Status::Success : Status::BadData;
  // The reader hands over a stored entry's data whole, whatever size its header declares: an
  // entry whose data disagrees with that size is damaged, neither written past it nor kept short.
  std::uint64_t handedOver = 0;
  for (;;) {
    const void* bytes = nullptr;
    size_t count = 0;
    la_int64_t offset = 0;
    int status = archive_read_data_block(reader_, &bytes, &count, &offset);
    // With 10 bytes declared, data that ends after 8 is damaged here. An entry that declares no
    // size is taken at whatever length it has.
    if (status == ARCHIVE_EOF)
      return !declaredSize_ || handedOver == *declaredSize_ ? Status::Success : Status::BadData;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return Status::BadData;
    handedOver += count;
    // Checked before the callback, so the block that goes past the declared size is not handed on.
    if (declaredSize_ && handedOver > *declaredSize_) return Status::BadData;
    // Without a callback the data is still read and counted, which tests the entry. A callback
    // that answers -1 ends the entry at once.
    if (count > 0 && callback_ &&
        callback_(kProcessData, userData_, reinterpret_cast<std::intptr_t>(bytes), static_cast<std::intptr_t>(count)) ==
            -1) {
      return Status::Stopped;
    }
  }
}

}  // namespace tandor::archives
