/*
 * Turns the raw name bytes of zip and RAR entries into UTF-8. A zip name passes through a chain of
 * sources, from the most explicit to the least: the entry's UTF-8 flag, a Unicode path field, the
 * maker's system, and at last code page 437. A RAR name has only the validity test and the code
 * page. The code page step accepts any bytes, so only a zip name flagged as UTF-8 can fail.
 */
#include "files/archives/ArchiveEntryName.h"

#include <zlib.h>

#include <cstdint>

#include "files/archives/ZipExtraField.h"
#include "platform/foundation/Text.h"

namespace tandor::archives {
namespace {

// The characters of bytes 0x80 to 0xFF in code page 437.
constexpr char16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr unsigned long kUtf8NameFlag = 1ul << 11;
constexpr std::uint16_t kUnicodePathField = 0x7075;

// The UTF-8 name of a Unicode path field that was written for `stored`; nullopt when there is
// none, it is of another version, was written for another name (a tool renamed the entry
// without it), or is not valid UTF-8.
std::optional<std::string> unicodePath(std::string_view stored, std::string_view extraFields) {
  auto data = findZipExtraField(extraFields, kUnicodePathField);
  // Byte 0 is the version, bytes 1 to 4 the CRC and the name starts at 5, so the size check keeps
  // the reads below in bounds. A field of exactly 5 bytes passes here and is refused below for its
  // empty name.
  if (!data || data->size() < 5 || (*data)[0] != 1) return std::nullopt;
  auto crc = crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size()));
  std::string_view name = data->substr(5);
  if (readLittleEndian(*data, 1, 4) != crc || name.empty() || !platform::text::isValidUtf8(name)) return std::nullopt;
  return std::string(name);
}

}  // namespace

std::string cp437ToUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    // Where char is signed, byte 0x82 would be negative and pass the ASCII test. As unsigned it is
    // 130, index 2 of the table, 0x00E9 (é).
    auto code = static_cast<unsigned char>(byte);
    text.push_back(code < 0x80 ? static_cast<char16_t>(code) : kUpperHalf[code - 0x80]);
  }
  return platform::text::utf16ToUtf8(text);
}

std::optional<std::string> zipEntryName(std::string_view stored, unsigned long flags, unsigned madeBy,
                                        std::string_view extraField) {
  if (flags & kUtf8NameFlag) {
    // A flagged name that isn't valid UTF-8 ends here, with no attempt at the later sources, so
    // callers must handle nullopt.
    if (!platform::text::isValidUtf8(stored)) return std::nullopt;
    return std::string(stored);
  }
  if (auto name = unicodePath(stored, extraField)) return name;
  // Only the high byte names the system: 0x0314 >> 8 is 3, made on Unix, whatever the low byte
  // holds.
  if (madeBy >> 8 == kMadeOnUnix && platform::text::isValidUtf8(stored)) return std::string(stored);
  return cp437ToUtf8(stored);
}

// The single byte 0x82 isn't valid UTF-8 and becomes é through the code page, while the pair 0xC3
// 0xA9 is valid and is kept as é.
std::string rarEntryName(std::string_view stored) {
  return platform::text::isValidUtf8(stored) ? std::string(stored) : cp437ToUtf8(stored);
}

}  // namespace tandor::archives
