/*
 * Turns a download into a keyed record and back, and counts the parts it still has to fetch. What
 * a record contains tells its kind when it is read: a part index means a multi-part download, an
 * array of addresses an older form of one, and neither a single download. The part addresses are
 * not written here, so a multi-part entry read by its index has no part list until the manager
 * supplies it.
 */
#include "files/downloads/DownloadObject.h"

#include "common/DownloadFilename.h"

#include <algorithm>

namespace tandor {

namespace {
constexpr const char* kFileUrlKey = "fileurl";
constexpr const char* kFileNameKey = "filename";
constexpr const char* kStatusKey = "status";
constexpr const char* kContentLengthKey = "filecontentlength";
constexpr const char* kBytesReceivedKey = "filebytesreceived";
constexpr const char* kMultipleUrlKey = "filemultipleurl";
constexpr const char* kValidatorKey = "validator";
constexpr const char* kPartIndexKey = "filepartindex";
constexpr const char* kJoinedBytesKey = "filejoinedbytes";
}  // namespace

void DownloadObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue(kFileUrlKey, fileUrl);
  coder.encodeValue(kFileNameKey, fileName);
  coder.encodeValue(kStatusKey, static_cast<int>(status));
  coder.encodeValue(kContentLengthKey, static_cast<long long>(contentLength));
  coder.encodeValue(kBytesReceivedKey, static_cast<long long>(bytesReceived));
  // The optional values are written only when present, because their absence means something to
  // the reader: without a part index, the record is not taken for a multi-part download with a
  // separate part list.
  if (!validator.empty()) coder.encodeValue(kValidatorKey, validator);
  if (partIndex) coder.encodeValue(kPartIndexKey, static_cast<long long>(*partIndex));
  if (joinedBytes) coder.encodeValue(kJoinedBytesKey, static_cast<long long>(*joinedBytes));
}

std::size_t DownloadObject::partsLeft() const {
  if (!fileMultipleUrl) return 0;
  // The index is capped at the size because the subtraction is unsigned: 5 parts at index 2 leave
  // 3, while index 7 leaves 0 instead of wrapping round to a huge count.
  return fileMultipleUrl->size() - std::min(fileMultipleUrl->size(), partIndex.value_or(0));
}

std::shared_ptr<DownloadObject> DownloadObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto entry = std::make_shared<DownloadObject>();
  entry->fileUrl = coder.decodeString(kFileUrlKey).value_or("");
  entry->fileName = coder.decodeString(kFileNameKey).value_or("");
  // The name comes from a file anyone could have written: it must be a plain name in the folder.
  if (entry->fileUrl.empty() || downloads::safeFileName(entry->fileName) != entry->fileName) return nullptr;
  entry->status = static_cast<std::int32_t>(coder.decodeInteger(kStatusKey));
  // Sizes are stored signed. A negative one becomes 0, as the cast alone would turn it into an
  // enormous length.
  entry->contentLength = static_cast<std::uint64_t>(std::max<std::int64_t>(coder.decodeInteger(kContentLengthKey), 0));
  entry->bytesReceived = static_cast<std::uint64_t>(std::max<std::int64_t>(coder.decodeInteger(kBytesReceivedKey), 0));
  entry->validator = coder.decodeString(kValidatorKey).value_or("");
  if (coder.decodeValue(kPartIndexKey).isInteger()) {
    entry->partIndex = static_cast<std::size_t>(std::max<std::int64_t>(coder.decodeInteger(kPartIndexKey), 0));
    // A missing size stays unset rather than 0, so that the manager takes the partial file's own
    // size; a 0 would make it cut that file to nothing.
    if (coder.decodeValue(kJoinedBytesKey).isInteger()) {
      entry->joinedBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(coder.decodeInteger(kJoinedBytesKey), 0));
    }
    return entry;
  }
  // Saved before the part list had a file of its own: the parts not yet finished, the current
  // one first, after the parts already joined.
  const auto& parts = coder.decodeValue(kMultipleUrlKey);
  if (parts.isArray()) {
    auto list = std::make_shared<std::vector<std::string>>();
    for (const auto& part : parts.array()) {
      if (part.isString()) list->push_back(part.string());
    }
    // Index 0 fits because this list begins at the current part. The joined size stays unset, and
    // an empty list leaves no parts, so the manager drops the entry.
    entry->fileMultipleUrl = std::move(list);
    entry->partIndex = 0;
  }
  return entry;
}

}  // namespace tandor
