#pragma once
// One file sent to the server in chunks: the file's stream, its size when known and the bytes
// read so far. The stream counts as open from start() until finish(), also when the file could
// not be opened (the first read then fails), so that a start message is always followed by its
// end message.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace tandor {

class FileUpload {
 public:
  static constexpr std::size_t kChunkSize = 65536;

  void start(const std::filesystem::path& file);
  bool isRunning() const { return running_; }
  // Reads up to kChunkSize bytes into `chunk`: their count, 0 at the end of the file, -1 when the
  // file cannot be read.
  long readChunk(std::vector<std::uint8_t>& chunk);
  void finish();
  std::int64_t fileSize() const { return fileSize_; }
  // The share of the file sent, in percent, while it does not exceed the known size.
  std::optional<double> progressPercent() const;

 private:
  std::ifstream stream_;
  bool running_ = false;
  std::int64_t totalBytesSent_ = 0;
  std::int64_t fileSize_ = 0;
};

}  // namespace tandor
