#include "tests/support/ArchiveFixtures.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("cannot create " + path.string());
  constexpr uLong kUtf8Names = 1u << 11;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    int opened = zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                         nullptr, 0, 0, kUtf8Names, 1);
    if (opened != ZIP_OK || zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      zipClose(zip, nullptr);
      throw std::runtime_error("cannot write " + entry.name);
    }
  }
  zipClose(zip, nullptr);
}

namespace {

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

std::uint32_t crcOf(std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The fields that the local header and the central record share, from "version needed" on.
std::string sharedFields(const RawZipEntry& entry) {
  std::string out;
  put16(out, 20);  // version needed: 2.0
  put16(out, entry.flags);
  put16(out, 0);  // stored
  put32(out, entry.dosDateTime);
  put32(out, crcOf(entry.data));
  put32(out, static_cast<std::uint32_t>(entry.data.size()));
  put32(out, static_cast<std::uint32_t>(entry.data.size()));
  put16(out, static_cast<std::uint32_t>(entry.storedName.size()));
  put16(out, static_cast<std::uint32_t>(entry.extraFields.size()));
  return out;
}

}  // namespace

void writeRawZip(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries) {
  std::string out, directory;
  for (const auto& entry : entries) {
    auto offset = static_cast<std::uint32_t>(out.size());
    out += "PK\x03\x04" + sharedFields(entry) + entry.storedName + entry.extraFields + entry.data;
    directory += "PK\x01\x02";
    put16(directory, 20);  // made by: DOS, 2.0
    directory += sharedFields(entry);
    put16(directory, 0);  // comment length
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += entry.storedName + entry.extraFields;
  }
  auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory + "PK\x05\x06";
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  writeBytes(path, out);
}

std::string unicodePathField(std::string_view crcOfName, std::string_view name) {
  std::string out;
  put16(out, 0x7075);
  put16(out, static_cast<std::uint32_t>(5 + name.size()));
  out.push_back(1);
  put32(out, crcOf(crcOfName));
  return out + std::string(name);
}

std::string extendedTimestampField(std::int32_t modified) {
  std::string out;
  put16(out, 0x5455);
  put16(out, 5);
  out.push_back(1);
  put32(out, static_cast<std::uint32_t>(modified));
  return out;
}

std::uint32_t dosDateTime(int year, int month, int day, int hour, int minute, int second) {
  std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

std::string gzipBytes(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    auto relative = std::filesystem::relative(entry.path(), folder).string();
    contents[relative] = entry.is_directory() ? "/" : readBytes(entry.path());
  }
  return contents;
}

}  // namespace testsupport
