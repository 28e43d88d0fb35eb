// The MP3 stream parser, fed in pieces whose lengths the input chooses (an empty piece
// included): every packet it reports lies inside the bytes it hands over.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/audio/Mp3StreamParser.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  Mp3StreamParser parser([](const AudioStreamBasicDescription&) {},
                         [](std::uint32_t numberBytes, std::uint32_t numberPackets, const std::uint8_t* bytes,
                            const AudioStreamPacketDescription* descriptions) {
                           for (std::uint32_t i = 0; i < numberPackets; ++i) {
                             const auto& d = descriptions[i];
                             if (d.startOffset + d.dataByteSize > numberBytes) std::abort();
                             volatile std::uint8_t last = bytes[d.startOffset + d.dataByteSize - 1];
                             (void)last;
                           }
                         });
  std::size_t pieceSizes = input.byte();
  while (!input.empty()) {
    std::size_t piece = pieceSizes == 0 ? input.rest().size() : input.byte() * (pieceSizes % 16 + 1);
    auto bytes = input.bytes(piece);
    parser.parseBytes(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  }
  return 0;
}
