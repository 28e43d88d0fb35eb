/*
 * Links each reader to its parent and the top of the chain, and passes requests for a new current
 * reader upwards through the parents.
 */
#include "session/framebuffer/readers/ByteReader.h"

namespace tandor {

ByteReader::ByteReader(ByteReader& target) : target_(&target), top_(target.top_) {}

// target_ stays null here, so the top must override both setReader forms instead of forwarding
// them.
ByteReader::ByteReader(RFBReaderChain* top) : top_(top) {}

std::size_t ByteReader::readBytes(const std::uint8_t*, std::size_t) { return 0; }

void ByteReader::setReader(ByteReader* reader) { target_->setReader(reader); }

void ByteReader::setReaderWithoutReset(ByteReader* reader) { target_->setReaderWithoutReset(reader); }

}  // namespace tandor
