#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/HttpConnectionTable.h"

using namespace platform;
using Phase = HttpConnectionTable::Phase;

namespace {

// A table whose connections record in `closed` when they are made to give way.
struct Table {
  HttpConnectionTable table;
  std::vector<std::string> closed;
  Table(int total, int perAddress) : table(total, perAddress) {}
  std::optional<HttpConnectionTable::Id> admit(const std::string& name, const std::string& address,
                                               Phase phase = Phase::Idle) {
    auto id = table.admit(address, [this, name] { closed.push_back(name); });
    if (id) table.setPhase(*id, phase);
    return id;
  }
};

}  // namespace

TEST(HttpConnectionTable, AtTheTotalCapTheLongestIdleGivesWayThenTheOldestHead) {
  Table t(3, 10);
  t.admit("head", "a", Phase::Head);
  t.admit("idle-old", "b");
  t.admit("idle-new", "c");
  EXPECT_TRUE(t.table.canTakeAnother());
  ASSERT_TRUE(t.admit("first", "d", Phase::Busy));
  ASSERT_TRUE(t.admit("second", "d", Phase::Busy));
  ASSERT_TRUE(t.admit("third", "d", Phase::Busy));
  EXPECT_EQ(t.closed, (std::vector<std::string>{"idle-old", "idle-new", "head"}));
  EXPECT_EQ(t.table.size(), 3);
  // Every connection at work: the next client waits.
  EXPECT_FALSE(t.table.canTakeAnother());
}

TEST(HttpConnectionTable, AnAddressAtItsCapMakesRoomFromItsOwnOrTakesAsManyOnProbationThenRefuses) {
  Table t(100, 2);
  auto busy = t.admit("busy", "a", Phase::Busy);
  t.admit("idle", "a");
  t.admit("other", "b");
  auto fresh = t.admit("new", "a", Phase::Busy);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(t.table.isOnProbation(*fresh));
  EXPECT_EQ(t.closed, (std::vector<std::string>{"idle"}));  // not the other address's
  // Both at work: the next two must prove themselves quick, and a third is refused.
  auto first = t.admit("probation-1", "a", Phase::Busy);
  auto second = t.admit("probation-2", "a", Phase::Busy);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(t.table.isOnProbation(*first) && t.table.isOnProbation(*second));
  EXPECT_FALSE(t.admit("refused", "a"));
  // A place at work freed: the next connection is an ordinary one again.
  t.table.remove(*busy);
  auto after = t.admit("after", "a");
  ASSERT_TRUE(after);
  EXPECT_FALSE(t.table.isOnProbation(*after));
  EXPECT_EQ(t.table.size(), 5);
}

// A burst of new clients from an address whose places are all at work: each new one waits on
// probation for its request, none is made to give way to the next (the server would close it
// before reading what it sent), and those beyond the probation places are refused (503).
TEST(HttpConnectionTable, ConnectionsOnProbationNeverGiveWay) {
  Table t(4, 2);
  t.admit("upload-1", "a", Phase::Busy);
  t.admit("upload-2", "a", Phase::Busy);
  auto first = t.admit("get-1", "a");
  auto second = t.admit("get-2", "a", Phase::Head);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(t.admit("get-3", "a"));
  EXPECT_TRUE(t.closed.empty());
  // At the total cap, with only connections at work or on probation, the next client waits.
  EXPECT_FALSE(t.table.canTakeAnother());
}

TEST(HttpConnectionTable, BusyOnceHalfTheCapIsTaken) {
  Table t(4, 4);
  t.admit("one", "a");
  EXPECT_FALSE(t.table.busy());
  t.admit("two", "a");
  EXPECT_TRUE(t.table.busy());
}
