#pragma once
// The signals that ask the program to quit: SIGINT, SIGTERM, SIGHUP (a closed terminal, a logout)
// and SIGQUIT. They are answered on a thread of their own from the moment this object is made, so
// that a signal during a long start-up does not wait until the main run loop turns: the quit is
// noted at once, and the main run loop stops as soon as it runs. Signals that the launcher held
// back while the program loaded are answered as soon as this object is made. The program then quits as it
// always does, saving what it keeps.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace tandor {

class QuitSignals {
 public:
  explicit QuitSignals(platform::RunLoop& loop);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether one of the signals has come.
  bool received() const { return received_.load(); }
  // The quit is under way: from now on the signals are ignored, so that a repeated one (a
  // supervisor may signal the whole process group as well as the program) cannot cut the saving
  // short.
  void ignoreFromNow();

 private:
  platform::RunLoop& loop_;
  boost::asio::io_context context_;
  boost::asio::signal_set signals_;
  std::atomic<bool> received_{false};
  std::thread thread_;
};

}  // namespace tandor
