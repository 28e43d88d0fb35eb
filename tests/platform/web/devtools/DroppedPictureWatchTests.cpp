/*
 * Replays short picture streams, given as tables of steps, through a DroppedPictureWatch and
 * checks its verdict. Each picture's return value is compared as it is received, whereas
 * mayHaveDropped is asked only once, after the last step. Times are plain milliseconds from a
 * fixed start, so nothing depends on the clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/web/DroppedPictureWatch.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// One step of a picture stream as the view sees it, at a time in milliseconds.
struct Step {
  enum Kind { Restart, Picture, Acknowledgement } kind;
  int stream = 0;
  int at = 0;
  bool shown = true;  // for a picture: whether it is to be shown
};

// Stream and time stay 0 here; the loop does not read them for a restart.
Step restart() { return {Step::Restart}; }
Step picture(int stream, int at, bool shown = true) { return {Step::Picture, stream, at, shown}; }
Step ack(int stream, int at) { return {Step::Acknowledgement, stream, at}; }

TEST(DroppedPictureWatch, TellsWhenTheEngineMayHaveLeftOutAPaint) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool mayHaveDropped;
  };
  // What matters is the time since the last acknowledgement: a picture 10 ms after one (10 to 20)
  // raises the doubt, one 990 ms after does not. Acknowledgements count only for their own stream:
  // in the fifth case three late ones for stream 5 must not clear stream 6's picture from 1000,
  // which is still unacknowledged when the next comes at 1004.
  const Case cases[] = {
      {"a start's own picture", {restart(), picture(5, 0), ack(5, 10)}, false},
      {"a slow page: each picture acknowledged long before the next",
       {picture(5, 0), ack(5, 10), picture(5, 1000), ack(5, 1010), picture(5, 2000), ack(5, 2010)},
       false},
      {"a picture while another waits for its acknowledgement", {picture(5, 0), picture(5, 5)}, true},
      {"a picture right after an acknowledgement was sent, which it may have crossed",
       {picture(5, 0), ack(5, 10), picture(5, 20), ack(5, 30)},
       true},
      {"the stopped stream's acknowledgements, sent after a start, do not hide the new one's crowding",
       {picture(5, 0), picture(5, 1), picture(5, 2), restart(), picture(6, 1000), ack(5, 1001), ack(5, 1002),
        ack(5, 1003), picture(6, 1004)},
       true},
      {"a picture of the stopped stream that comes after a start crowds nothing",
       {picture(5, 0), ack(5, 10), restart(), picture(5, 1000), picture(6, 1001), ack(5, 1002), ack(6, 1003)},
       false},
      {"a start takes the doubt away", {picture(5, 0), picture(5, 1), restart()}, false},
      {"a picture of an older stream than one already come is not shown",
       {picture(6, 0), picture(5, 1, false), ack(6, 10), ack(5, 11)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new watch for each case, so no doubt carries over.
    DroppedPictureWatch watch;
    const TimePoint start{};
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Restart: watch.restarted(); break;
        case Step::Picture:
          EXPECT_EQ(watch.received(s.stream, start + milliseconds(s.at)), s.shown) << "picture at " << s.at;
          break;
        case Step::Acknowledgement: watch.acknowledged(s.stream, start + milliseconds(s.at)); break;
      }
    }
    EXPECT_EQ(watch.mayHaveDropped(), c.mayHaveDropped);
  }
}

}  // namespace
}  // namespace platform
