#pragma once
// An archive entry's stored name turned into UTF-8 by its format's rules, so that names written
// in the DOS code page by older and desktop tools keep their accented letters.
#include <optional>
#include <string>
#include <string_view>

namespace tandor::archives {

// Every byte of `bytes` as the character it stands for in code page 437 (ASCII below 0x80).
std::string cp437ToUtf8(std::string_view bytes);

// The high byte of a zip entry's "version made by" for an entry made on Unix.
inline constexpr unsigned kMadeOnUnix = 3;

// A zip entry's name: UTF-8 when general-purpose bit 11 is set (nullopt when it is not valid
// UTF-8); otherwise the UTF-8 name of an Info-ZIP Unicode path field (0x7075, version 1) among
// `extraField` whose CRC-32 matches the stored name; otherwise, for an entry made on Unix (the
// high byte of `madeBy`, "version made by", is 3), the stored name as it is when it is valid
// UTF-8, as Unix tools write names in the locale's encoding without the flag; else the stored
// name read as code page 437, as DOS, FAT and NTFS makers write it.
std::optional<std::string> zipEntryName(std::string_view stored, unsigned long flags, unsigned madeBy,
                                        std::string_view extraField);

// A RAR entry's name whose stored form is not marked as Unicode: UTF-8 when it is valid UTF-8
// (as makers on Unix write it), else code page 437 (as makers on DOS and Windows write it).
std::string rarEntryName(std::string_view stored);

}  // namespace tandor::archives
