#pragma once
// The server's packet framing: one channel byte, a two-byte big-endian payload length that
// counts the whole payload, then the payload.
#include <cstddef>
#include <cstdint>

namespace tandor {

enum InterleavedChannel : std::uint8_t {
  kChannelDrawStart = 1,  // payload ignored; the end of the packet means the server draws
  kChannelAudio = 2,      // MP3 bytes, a continuous stream cut anywhere
  kChannelCommand = 3,    // one UTF-8 text command without terminator
  kChannelVideo = 4,      // video stream bytes, a continuous stream cut anywhere
  kChannelProxy = 6,      // BE32 connection id, then bytes for that relayed connection
  kChannelDns = 7,        // BE32 source port, then one DNS request datagram
};

inline constexpr std::size_t kInterleavedHeaderSize = 3;
inline constexpr std::size_t kInterleavedMaxPayload = 65535;
// The id or port in front of a channel-6 or channel-7 payload.
inline constexpr std::size_t kInterleavedPrefixSize = 4;
// The largest DNS datagram that a channel-7 packet may carry.
inline constexpr std::size_t kMaxDnsDatagram = 1500;

}  // namespace tandor
