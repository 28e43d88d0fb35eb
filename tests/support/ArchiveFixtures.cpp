/*
 * Builds archives for tests along two routes: writeZip hands names and data to minizip, while
 * writeRawZip lays out each record itself so that a test can choose flags, extra fields,
 * attributes and zip64 form. The raw route writes each entry's local header and data straight to
 * the file while gathering the matching central record in memory, then appends that directory and
 * the end records, whose offsets depend on what came before. The small field builders return bytes
 * meant for an entry's extraFields. The remaining helpers make gzip data, and write and read files
 * and folders to compare.
 */
#include "tests/support/ArchiveFixtures.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/WireBytes.h"

namespace testsupport {

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("cannot create " + path.string());
  constexpr uLong kUtf8Names = 1u << 11;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    // Negative window bits give raw deflate without a zlib header, as zip entries need. The last
    // arguments set the UTF-8 flag and turn on zip64 for the entry.
    int opened = zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                         nullptr, 0, 0, kUtf8Names, 1);
    // The steps run in order and stop at the first failure; the archive is then closed before the
    // throw so that its handle is not leaked.
    if (opened != ZIP_OK ||
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      zipClose(zip, nullptr);
      throw std::runtime_error("cannot write " + entry.name);
    }
  }
  zipClose(zip, nullptr);
}

namespace {

std::uint32_t crcOf(std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The low half goes first, since zip stores its numbers in little-endian order.
void put64(std::string& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

// A 32-bit field filled with ones tells a reader to take the real value from the zip64 records.
constexpr std::uint32_t kFull32 = 0xFFFFFFFF;

// The size before compression; a nonzero zeroBytes takes precedence over data.
std::uint64_t dataSize(const RawZipEntry& entry) { return entry.zeroBytes ? entry.zeroBytes : entry.data.size(); }

// A raw deflate stream of `count` zero bytes: one deflated mebibyte, ended by a full flush so
// that no later copy refers to its bytes, repeated, then the rest and the final block.
std::string deflatedZeros(std::uint64_t count) {
  constexpr std::size_t kPiece = 1 << 20;
  // Each call uses a fresh raw stream, so a piece refers to nothing before it. The 64 spare bytes
  // leave room for the flush marker beyond deflateBound's estimate.
  auto deflatePiece = [](std::size_t size, int flush) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string zeros(size, '\0');
    std::string out(deflateBound(&stream, size) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  };
  // A full flush ends on a byte boundary without marking a final block, which is what lets copies
  // be joined as plain bytes.
  const std::string piece = deflatePiece(kPiece, Z_FULL_FLUSH);
  std::string out;
  for (std::uint64_t i = 0; i < count / kPiece; ++i) out += piece;
  // For 2.5 MiB the loop adds two pieces and this adds the last 524288 bytes. For an exact
  // multiple of a mebibyte the rest is empty, but the call is still needed for the final block
  // that ends the stream.
  return out + deflatePiece(static_cast<std::size_t>(count % kPiece), Z_FINISH);
}

// The entry's data as the archive holds it.
std::string storedData(const RawZipEntry& entry) {
  return entry.zeroBytes ? deflatedZeros(entry.zeroBytes) : entry.data;
}

// The fields that the local header and the central record share, from "version needed" on;
// `extraSize` is the size of the record's extra fields.
std::string sharedFields(const RawZipEntry& entry, std::uint64_t storedSize, std::size_t extraSize) {
  std::string out;
  put16(out, entry.zip64 ? 45 : 20);  // version needed: 4.5 for zip64, else 2.0
  put16(out, entry.flags);
  put16(out, entry.zeroBytes ? 8 : 0);  // deflated or stored
  put32(out, entry.dosDateTime);
  put32(out, entry.zeroBytes ? crcOfZeros(entry.zeroBytes) : crcOf(entry.data));
  // The stored size comes before the original size here, the reverse of their order in the zip64
  // field.
  put32(out, entry.zip64 ? kFull32 : static_cast<std::uint32_t>(storedSize));
  put32(out, entry.zip64 ? kFull32 : static_cast<std::uint32_t>(dataSize(entry)));
  put16(out, static_cast<std::uint32_t>(entry.storedName.size()));
  put16(out, static_cast<std::uint32_t>(extraSize));
  return out;
}

// A zip64 field (0x0001) of the sizes and, in the central record, the local header's offset.
std::string zip64Field(const RawZipEntry& entry, std::uint64_t storedSize, const std::uint64_t* offset) {
  std::string out;
  put16(out, 0x0001);
  // The payload length leaves out the four bytes of id and length: two 8-byte sizes make 16, and
  // the offset brings it to 24.
  put16(out, offset ? 24 : 16);
  put64(out, dataSize(entry));
  put64(out, storedSize);
  if (offset) put64(out, *offset);
  return out;
}

}  // namespace

// Joins the checksum of one mebibyte of zeros to itself as often as needed. For 2.5 MiB, two
// rounds reuse blockCrc and the third computes the checksum of 524288 bytes. A count of 0 gives 0,
// the CRC-32 of empty input.
std::uint32_t crcOfZeros(std::uint64_t count) {
  std::string block(1 << 20, '\0');
  uLong crc = 0;
  uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  for (std::uint64_t done = 0; done < count;) {
    std::uint64_t n = std::min<std::uint64_t>(block.size(), count - done);
    uLong part =
        n == block.size() ? blockCrc : crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
    crc = crc32_combine64(crc, part, static_cast<z_off64_t>(n));
    done += n;
  }
  return static_cast<std::uint32_t>(crc);
}

void writeRawZip(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string directory;
  bool anyZip64 = false;
  auto position = [&] { return static_cast<std::uint64_t>(out.tellp()); };
  for (const auto& entry : entries) {
    anyZip64 = anyZip64 || entry.zip64;
    // Taken before the local header is written, because the central record must point at that
    // header's first byte.
    std::uint64_t offset = position();
    const std::string data = storedData(entry);
    std::string localExtra = entry.extraFields + (entry.zip64 ? zip64Field(entry, data.size(), nullptr) : "");
    std::string local =
        "PK\x03\x04" + sharedFields(entry, data.size(), localExtra.size()) + entry.storedName + localExtra;
    out.write(local.data(), static_cast<std::streamsize>(local.size()));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Built apart from the local extra fields because the central zip64 field also carries the
    // offset; its length therefore differs, and sharedFields must be given the right one for each
    // record.
    std::string centralExtra = entry.extraFields + (entry.zip64 ? zip64Field(entry, data.size(), &offset) : "");
    directory += "PK\x01\x02";
    put16(directory, entry.madeBy);
    directory += sharedFields(entry, data.size(), centralExtra.size());
    put16(directory, 0);  // comment length
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, entry.externalAttributes);
    put32(directory, entry.zip64 ? kFull32 : static_cast<std::uint32_t>(offset));
    directory += entry.storedName + centralExtra;
  }
  std::uint64_t directoryOffset = position();
  std::string end = directory;
  // One zip64 entry is enough to add both zip64 end records, which must stand between the
  // directory and the ordinary end record.
  if (anyZip64) {
    std::uint64_t zip64End = directoryOffset + directory.size();
    end += "PK\x06\x06";
    // Two 2-byte versions, two 4-byte disk numbers and four 8-byte values: 4 + 8 + 32 = 44.
    put64(end, 44);  // the record's size after this field
    put16(end, 45);
    put16(end, 45);
    put32(end, 0);
    put32(end, 0);
    put64(end, entries.size());
    put64(end, entries.size());
    put64(end, directory.size());
    put64(end, directoryOffset);
    // The locator, which gives the position of the zip64 end record so that a reader coming from
    // the end of the file can find it.
    end += "PK\x06\x07";
    put32(end, 0);
    put64(end, zip64End);
    put32(end, 1);
  }
  end += "PK\x05\x06";
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint32_t>(entries.size()));
  put16(end, static_cast<std::uint32_t>(entries.size()));
  put32(end, static_cast<std::uint32_t>(directory.size()));
  // With zip64 entries only the offset is filled with ones, which sends readers to the zip64 end
  // record; the counts and the directory size above stay real.
  put32(end, anyZip64 ? kFull32 : static_cast<std::uint32_t>(directoryOffset));
  put16(end, 0);
  out.write(end.data(), static_cast<std::streamsize>(end.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The length covers the version byte, the 4-byte checksum and the name, so a 3-byte name gives 8.
// Readers compare the checksum with the stored name's, so passing a different crcOfName makes a
// field that no longer matches its entry.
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
  // Bit 0 of the flags says that a modification time follows; with its four bytes the payload is
  // 5.
  out.push_back(1);
  put32(out, static_cast<std::uint32_t>(modified));
  return out;
}

// Years count from 1980 and seconds are kept in steps of two, so an odd second is rounded down.
// 2024-03-05 14:30:20 gives date 0x5865 and time 0x73CA, together 0x586573CA. Nothing is
// range-checked: a part that is too large spills into its neighbour.
std::uint32_t dosDateTime(int year, int month, int day, int hour, int minute, int second) {
  std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

int processIdOfNone() {
  std::ifstream limit("/proc/sys/kernel/pid_max");
  // Stays in force when the limit file cannot be opened, because the extraction then leaves the
  // variable untouched.
  int pidMax = 4194304;
  limit >> pidMax;
  return pidMax;
}

std::string gzipBytes(const std::string& data) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  // The length must be read before deflateEnd, and the status is checked only afterwards so that
  // the stream is released even when this throws.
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

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  // The iterator does not descend into symbolic links to folders, though is_directory follows
  // them, so such a link appears as "/" without its contents.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    auto relative = std::filesystem::relative(entry.path(), folder).string();
    contents[relative] = entry.is_directory() ? "/" : readBytes(entry.path());
  }
  return contents;
}

}  // namespace testsupport
