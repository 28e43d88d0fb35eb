#include "files/archives/ZipArchiveReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tandor::archives {
namespace {

// minizip reads the central directory at the end and the entries' data by turns: a few windows,
// the least recently used refilled, keep both places in memory.
constexpr std::size_t kWindowSize = 256 * 1024;
constexpr std::size_t kWindows = 4;

struct Window {
  std::vector<char> bytes = std::vector<char>(kWindowSize);
  std::uint64_t start = 0;
  std::size_t length = 0;
  std::uint64_t lastUse = 0;
  bool holds(std::uint64_t position) const { return position >= start && position < start + length; }
};

// One open archive: its descriptor, the reading position and the windows of bytes read last.
struct WindowedFile {
  int fd = -1;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  Window windows[kWindows];
  std::uint64_t uses = 0;
  bool failed = false;

  // Reads from `offset` until `length` bytes or the end of the file; -1 on an error.
  ssize_t readAt(char* into, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }

  // The window holding the position, refilled from it if none does; nullptr at the end or on an error.
  Window* windowAt(std::uint64_t at) {
    Window* oldest = &windows[0];
    for (auto& window : windows) {
      if (window.holds(at)) {
        window.lastUse = ++uses;
        return &window;
      }
      if (window.lastUse < oldest->lastUse) oldest = &window;
    }
    ssize_t n = readAt(oldest->bytes.data(), oldest->bytes.size(), at);
    if (n < 0) failed = true;
    if (n <= 0) return nullptr;
    oldest->start = at;
    oldest->length = static_cast<std::size_t>(n);
    oldest->lastUse = ++uses;
    return oldest;
  }

  std::size_t read(char* into, std::size_t length) {
    std::size_t copied = 0;
    while (copied < length) {
      // A read as large as a window goes straight into the caller's buffer.
      if (length - copied >= kWindowSize) {
        ssize_t n = readAt(into + copied, length - copied, position);
        if (n < 0) failed = true;
        if (n <= 0) break;
        copied += static_cast<std::size_t>(n);
        position += static_cast<std::uint64_t>(n);
        continue;
      }
      Window* window = windowAt(position);
      if (!window) break;
      std::size_t at = static_cast<std::size_t>(position - window->start);
      std::size_t count = std::min(length - copied, window->length - at);
      std::memcpy(into + copied, window->bytes.data() + at, count);
      copied += count;
      position += count;
    }
    return copied;
  }
};

voidpf ZCALLBACK openFile(voidpf, const void* name, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  int fd = ::open(static_cast<const char*>(name), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto* file = new WindowedFile;
  file->fd = fd;
  file->size = static_cast<std::uint64_t>(info.st_size);
  return file;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void* into, uLong size) {
  return static_cast<uLong>(static_cast<WindowedFile*>(stream)->read(static_cast<char*>(into), size));
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream) { return static_cast<WindowedFile*>(stream)->position; }

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<WindowedFile*>(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: file->position = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: file->position += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: file->position = file->size + offset; return 0;
  }
  return -1;
}

int ZCALLBACK closeFile(voidpf, voidpf stream) {
  auto* file = static_cast<WindowedFile*>(stream);
  int result = ::close(file->fd);
  delete file;
  return result;
}

int ZCALLBACK fileError(voidpf, voidpf stream) { return static_cast<WindowedFile*>(stream)->failed ? 1 : 0; }

}  // namespace

ZipHandle openZipArchive(const std::filesystem::path& archive) {
  zlib_filefunc64_def functions{openFile, readFile, writeFile, tellFile, seekFile, closeFile, fileError, nullptr};
  return ZipHandle(unzOpen2_64(archive.c_str(), &functions));
}

}  // namespace tandor::archives
