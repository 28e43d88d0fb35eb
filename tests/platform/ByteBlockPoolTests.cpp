/*
 * Checks a pool that lends out space for reads and shares the bytes read without copying them. A
 * read takes space(), writes into it and calls commit(), whose span can then be passed to share()
 * for a piece that keeps its bytes alive. The tests watch data addresses and blockCount() to tell
 * sharing from copying and to see blocks reused once their pieces are released, on the same thread
 * or another.
 */
#include "platform/foundation/ByteBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Reads `text` into the pool as one read; answers what was committed.
std::span<const std::uint8_t> readInto(ByteBlockPool& pool, const std::string& text) {
  // The space must be written before commit, which answers a view into the pool's own memory;
  // later checks compare its address.
  std::span<std::uint8_t> space = pool.space();
  EXPECT_GE(space.size(), text.size());
  std::memcpy(space.data(), text.data(), text.size());
  return pool.commit(text.size());
}

std::string textOf(const ByteBlock& block) { return std::string(block.bytes().begin(), block.bytes().end()); }

TEST(ByteBlockPool, SharedPiecesKeepTheirBytesWhileLaterReadsGoOn) {
  ByteBlockPool pool(64, 16);
  std::vector<ByteBlock> kept;
  std::string expected;
  for (int read = 0; read < 40; ++read) {
    const std::string text = "read " + std::to_string(read) + " bytes";
    auto written = readInto(pool, text);
    ByteBlock piece = pool.share(written.subspan(5));
    EXPECT_EQ(piece.data(), written.data() + 5) << "shared, not copied";
    kept.push_back(piece);
    expected += text.substr(5);
  }
  std::string seen;
  for (const ByteBlock& block : kept) seen += textOf(block);
  // Checked after the last read, so a block refilled while a piece still pointed into it would
  // show up as changed text.
  EXPECT_EQ(seen, expected);
  kept.clear();
  EXPECT_LE(pool.blockCount(), 9u) << "released blocks are kept, the pool's surplus freed";
}

TEST(ByteBlockPool, AReleasedBlockIsFilledAgainFromItsStart) {
  ByteBlockPool pool(1024, 256);
  const std::uint8_t* first = readInto(pool, "one").data();
  for (int read = 0; read < 100; ++read) {
    auto written = readInto(pool, std::string(200, 'x'));
    // The piece dies at the end of each round, so 100 reads of 200 bytes, 20000 in all, pass
    // through the one block.
    ByteBlock piece = pool.share(written);  // handed on and let go before the next read
    EXPECT_EQ(written.data(), first);
  }
  EXPECT_EQ(pool.blockCount(), 1u);
}

TEST(ByteBlockPool, BytesFromElsewhereAreCopied) {
  ByteBlockPool pool(64, 16);
  // The pool has bytes of its own by now, so share() has to tell them from the outside ones.
  readInto(pool, "abc");
  const std::vector<std::uint8_t> outside = {'x', 'y'};
  ByteBlock copy = pool.share(outside);
  EXPECT_NE(copy.data(), outside.data());
  EXPECT_EQ(textOf(copy), "xy");
  EXPECT_TRUE(pool.share({}).empty());
}

TEST(ByteBlockPool, BlocksReleasedOnAnotherThreadComeBack) {
  ByteBlockPool pool(4096, 1536);
  std::vector<ByteBlock> pieces;
  for (int read = 0; read < 64; ++read)
    pieces.push_back(pool.share(readInto(pool, std::string(1500, 'a' + read % 26))));
  // Moving the pieces into the thread makes it their sole holder, so the last references are
  // dropped there and not on the thread that owns the pool.
  std::thread consumer([pieces = std::move(pieces)]() mutable {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].size(), 1500u);
      EXPECT_EQ(pieces[i].data()[1499], 'a' + i % 26);
    }
    pieces.clear();
  });
  // Joining first makes sure the releases have happened before the blocks are counted.
  consumer.join();
  EXPECT_LE(pool.blockCount(), 9u);
  // The pool must still take a read after its blocks came back from the other thread.
  readInto(pool, "after");
}

}  // namespace
}  // namespace platform
