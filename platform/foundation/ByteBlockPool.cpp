#include "platform/foundation/ByteBlockPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {
// Free blocks kept for later reads; more are freed, so that a burst leaves no large pool behind.
constexpr std::size_t kKeptBlocks = 8;
}  // namespace

// The free blocks, shared with the blocks in use, whose last owner hands them back.
class ByteBlockPool::Recycler {
 public:
  explicit Recycler(std::size_t blockSize) : blockSize_(blockSize) {}

  std::unique_ptr<std::uint8_t[]> take() {
    {
      std::lock_guard guard(mutex_);
      if (!free_.empty()) {
        auto block = std::move(free_.back());
        free_.pop_back();
        return block;
      }
    }
    ++count_;
    return std::make_unique_for_overwrite<std::uint8_t[]>(blockSize_);
  }

  void giveBack(std::uint8_t* block) {
    std::unique_ptr<std::uint8_t[]> owned(block);
    std::lock_guard guard(mutex_);
    if (free_.size() < kKeptBlocks) {
      free_.push_back(std::move(owned));
    } else {
      --count_;
    }
  }

  std::size_t count() const { return count_.load(); }

 private:
  const std::size_t blockSize_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::uint8_t[]>> free_;
  std::atomic<std::size_t> count_{0};
};

ByteBlockPool::ByteBlockPool(std::size_t blockSize, std::size_t minimumSpace)
    : blockSize_(blockSize),
      minimumSpace_(std::min(minimumSpace, blockSize)),
      recycler_(std::make_shared<Recycler>(blockSize)) {}

ByteBlockPool::~ByteBlockPool() = default;

std::span<std::uint8_t> ByteBlockPool::space() {
  // Nothing else refers to the current block: it goes back to the pool and, the pool's latest,
  // is taken again below and filled from its start. Letting go of it (rather than only reading
  // the count) orders the other threads' last reads of it before the new bytes.
  if (block_ && block_.use_count() == 1) block_.reset();
  if (!block_ || blockSize_ - used_ < minimumSpace_) {
    // The current block stays with those that share it and comes back once they let it go.
    block_ = std::shared_ptr<std::uint8_t>(recycler_->take().release(),
                                           [recycler = recycler_](std::uint8_t* block) { recycler->giveBack(block); });
    used_ = 0;
  }
  return {block_.get() + used_, blockSize_ - used_};
}

std::span<const std::uint8_t> ByteBlockPool::commit(std::size_t count) {
  count = std::min(count, blockSize_ - used_);
  std::span<const std::uint8_t> written(block_.get() + used_, count);
  used_ += count;
  return written;
}

ByteBlock ByteBlockPool::share(std::span<const std::uint8_t> piece) const {
  const std::uint8_t* start = block_.get();
  if (start && piece.data() >= start && piece.data() + piece.size() <= start + used_) {
    return ByteBlock(std::shared_ptr<const std::uint8_t>(block_, piece.data()), piece.size());
  }
  return ByteBlock(std::vector<std::uint8_t>(piece.begin(), piece.end()));
}

std::size_t ByteBlockPool::blockCount() const { return recycler_->count(); }

}  // namespace platform
