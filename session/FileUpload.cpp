/*
 * Reads a file in chunks between start() and finish(), counting the bytes read so that progress
 * can be told against the size taken at the start.
 */
#include "session/FileUpload.h"

namespace tandor {

void FileUpload::start(const std::filesystem::path& file) {
  totalBytesSent_ = 0;
  fileSize_ = 0;
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error)) {
    auto size = std::filesystem::file_size(file, error);
    if (!error) fileSize_ = static_cast<std::int64_t>(size);
    stream_.open(file, std::ios::binary);
  }
  running_ = true;
}

// A short last read sets the end-of-file and fail bits but not bad, so it still counts: 70000
// bytes give 65536, then 4464, then 0.
long FileUpload::readChunk(std::vector<std::uint8_t>& chunk) {
  chunk.resize(kChunkSize);
  if (!stream_.is_open() || stream_.bad()) return -1;
  stream_.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(kChunkSize));
  if (stream_.bad()) return -1;
  auto count = static_cast<long>(stream_.gcount());
  chunk.resize(static_cast<std::size_t>(count));
  totalBytesSent_ += count;
  return count;
}

void FileUpload::finish() {
  if (stream_.is_open()) stream_.close();
  stream_.clear();
  running_ = false;
}

std::optional<double> FileUpload::progressPercent() const {
  // No percentage for an empty or unmeasured file, nor for one that grew past its measured size.
  if (fileSize_ <= 0 || totalBytesSent_ > fileSize_) return std::nullopt;
  return static_cast<double>(totalBytesSent_) / static_cast<double>(fileSize_) * 100.0;
}

}  // namespace tandor
