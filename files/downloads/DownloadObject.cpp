#include "files/downloads/DownloadObject.h"

#include "common/DownloadFilename.h"

namespace tandor {

namespace {
constexpr const char* kFileUrlKey = "fileurl";
constexpr const char* kFileNameKey = "filename";
constexpr const char* kStatusKey = "status";
constexpr const char* kContentLengthKey = "filecontentlength";
constexpr const char* kBytesReceivedKey = "filebytesreceived";
constexpr const char* kMultipleUrlKey = "filemultipleurl";
constexpr const char* kValidatorKey = "validator";
}  // namespace

void DownloadObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue(kFileUrlKey, fileUrl);
  coder.encodeValue(kFileNameKey, fileName);
  coder.encodeValue(kStatusKey, static_cast<int>(status));
  coder.encodeValue(kContentLengthKey, static_cast<long long>(contentLength));
  coder.encodeValue(kBytesReceivedKey, static_cast<long long>(bytesReceived));
  if (!validator.empty()) coder.encodeValue(kValidatorKey, validator);
  if (fileMultipleUrl) {
    platform::Array parts;
    for (const auto& part : *fileMultipleUrl) parts.emplace_back(part);
    coder.encodeValue(kMultipleUrlKey, platform::Value(std::move(parts)));
  }
}

std::shared_ptr<DownloadObject> DownloadObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto entry = std::make_shared<DownloadObject>();
  entry->fileUrl = coder.decodeString(kFileUrlKey).value_or("");
  entry->fileName = coder.decodeString(kFileNameKey).value_or("");
  // The name comes from a file anyone could have written: it must be a plain name in the folder.
  if (entry->fileUrl.empty() || downloads::safeFileName(entry->fileName) != entry->fileName) return nullptr;
  entry->status = static_cast<std::int32_t>(coder.decodeInteger(kStatusKey));
  entry->contentLength = static_cast<std::uint64_t>(std::max<std::int64_t>(coder.decodeInteger(kContentLengthKey), 0));
  entry->bytesReceived = static_cast<std::uint64_t>(std::max<std::int64_t>(coder.decodeInteger(kBytesReceivedKey), 0));
  entry->validator = coder.decodeString(kValidatorKey).value_or("");
  const auto& parts = coder.decodeValue(kMultipleUrlKey);
  if (parts.isArray()) {
    entry->fileMultipleUrl = std::make_shared<std::vector<std::string>>();
    for (const auto& part : parts.array()) {
      if (part.isString()) entry->fileMultipleUrl->push_back(part.string());
    }
  }
  return entry;
}

}  // namespace tandor
