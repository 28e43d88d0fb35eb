/*
 * Moves a byte vector into shared storage; an empty one leaves the block with a null pointer.
 */
#include "platform/foundation/ByteBlock.h"

namespace platform {

ByteBlock::ByteBlock(std::vector<std::uint8_t> bytes) : size_(bytes.size()) {
  if (bytes.empty()) return;
  auto storage = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // Points at the first byte while owning the whole vector.
  start_ = std::shared_ptr<const std::uint8_t>(storage, storage->data());
}

}  // namespace platform
