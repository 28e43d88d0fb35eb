#include "files/archives/GzipExtraction.h"

#include <zlib.h>

#include <fstream>
#include <vector>

#include "files/archives/ExtractedFile.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kChunkSize = 256 * 1024;
// 15 window bits, plus 32: a gzip or a zlib header is recognised.
constexpr int kWindowBits = 15 + 32;

class Inflater {
 public:
  Inflater() { ready_ = inflateInit2(&stream_, kWindowBits) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// The input file in chunks; consumed bytes are dropped when more are read.
class ChunkReader {
 public:
  explicit ChunkReader(const std::filesystem::path& path) : in_(path, std::ios::binary), buffer_(kChunkSize * 2) {}

  bool isOpen() const { return in_.is_open(); }
  bool failed() const { return in_.bad(); }
  // Makes at least `wanted` bytes available when the file still has them; false when it has no
  // more at all.
  bool fill(z_stream& stream, std::size_t wanted = 1) {
    if (stream.avail_in >= wanted) return true;
    std::size_t kept = stream.avail_in;
    std::copy(stream.next_in, stream.next_in + kept, buffer_.data());
    in_.read(buffer_.data() + kept, static_cast<std::streamsize>(buffer_.size() - kept));
    stream.next_in = reinterpret_cast<Bytef*>(buffer_.data());
    stream.avail_in = static_cast<uInt>(kept + static_cast<std::size_t>(in_.gcount()));
    return stream.avail_in > 0;
  }

 private:
  std::ifstream in_;
  std::vector<char> buffer_;
};

bool beginsGzipMember(const z_stream& stream) {
  return stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b;
}

// The size the last member's trailer declares (modulo 4 GiB, as gzip keeps it); 0 when unread.
std::uint64_t declaredSize(const std::filesystem::path& source) {
  std::ifstream in(source, std::ios::binary);
  unsigned char trailer[4] = {};
  if (!in.seekg(-4, std::ios::end) || !in.read(reinterpret_cast<char*>(trailer), 4)) return 0;
  return trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) | (static_cast<std::uint64_t>(trailer[3]) << 24);
}

// The time the first member's header gives as the original file's last change; nullopt when it
// gives none (0), as gzip writes for data that came from no file.
std::optional<std::time_t> headerModifiedTime(const std::filesystem::path& source) {
  std::ifstream in(source, std::ios::binary);
  unsigned char header[8] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 0x1f || header[1] != 0x8b) {
    return std::nullopt;
  }
  std::uint32_t time = header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<std::uint32_t>(header[7]) << 24);
  if (time == 0) return std::nullopt;
  return static_cast<std::time_t>(time);
}

}  // namespace

bool gunzipFile(const std::filesystem::path& source, const std::filesystem::path& target, ExtractionProblem* problem) {
  if (problem) *problem = ExtractionProblem::None;
  if (!platform::fitsOnDisk(target.parent_path(), declaredSize(source))) {
    if (problem) *problem = ExtractionProblem::NoSpace;
    return false;
  }
  ChunkReader reader(source);
  Inflater inflater;
  if (!reader.isOpen() || !inflater.ready()) return false;
  z_stream& stream = inflater.stream();
  stream.next_in = nullptr;
  stream.avail_in = 0;
  if (!reader.fill(stream)) return false;  // an empty file is not compressed data

  ExtractedFile output(target);
  output.setModified(headerModifiedTime(source));
  std::vector<unsigned char> out(kChunkSize);
  while (output.isGood()) {
    if (extractionStopRequested()) {
      if (problem) *problem = ExtractionProblem::Stopped;
      return false;
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&stream, Z_NO_FLUSH);
    std::size_t produced = out.size() - stream.avail_out;
    if (produced > 0 && !output.write(out.data(), produced)) {
      if (problem && output.outOfSpace()) *problem = ExtractionProblem::NoSpace;
      return false;
    }
    if (status == Z_STREAM_END) {
      // The member is complete: the input ends here or another gzip member follows.
      reader.fill(stream, 2);
      if (stream.avail_in == 0) return !reader.failed() && output.commit();
      if (!beginsGzipMember(stream) || inflateReset(&stream) != Z_OK) return false;
      continue;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
    if (stream.avail_in == 0) {
      if (!reader.fill(stream)) return false;  // cut short
    } else if (status == Z_BUF_ERROR) {
      return false;
    }
  }
  // The file could not be made.
  if (problem && output.outOfSpace()) *problem = ExtractionProblem::NoSpace;
  return false;
}

}  // namespace tandor::archives
