#pragma once
// One program per home folder. The first program on a home holds a lock on it for its whole run
// and listens beside it for addresses; a second program on the same home writes nothing, hands
// its addresses to the first (which opens them as addresses handed over by another application)
// and ends. A program that quits refuses hand-overs at once and marks the home as being left, so
// that a program started meanwhile waits for the lock and takes the home instead.
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tandor {

class HomeInstance {
 public:
  // The home for this process alone; nullptr when another program holds it, or (with `error`
  // set) when it cannot be locked. A home whose program is quitting is waited for.
  static std::unique_ptr<HomeInstance> claim(const std::filesystem::path& home, std::string& error);
  ~HomeInstance();
  HomeInstance(const HomeInstance&) = delete;
  HomeInstance& operator=(const HomeInstance&) = delete;

  // From now on, each address a second program hands over goes to `open`, on `context`'s thread.
  // False (with `error` set) when nobody can hand addresses over.
  bool listen(boost::asio::io_context& context, std::function<void(const std::string&)> open, std::string& error);
  // The program quits: the home is marked as being left, no address is taken any more, and the
  // second programs still connected are let go at once (they see no answer).
  void refuseHandOvers();

 private:
  HomeInstance(std::filesystem::path home, int lockFd) : home_(std::move(home)), lockFd_(lockFd) {}
  void accept();

  std::filesystem::path home_;
  int lockFd_;
  std::unique_ptr<boost::asio::local::stream_protocol::acceptor> acceptor_;
  std::function<void(const std::string&)> open_;
  // The connections of second programs not yet answered.
  std::vector<std::weak_ptr<boost::asio::local::stream_protocol::socket>> connections_;
};

// Hands `urls` to the program that holds `home`. False, with `error` saying why, when it cannot.
bool handOverToRunningProgram(const std::filesystem::path& home, const std::vector<std::string>& urls,
                              std::string& error);

}  // namespace tandor
