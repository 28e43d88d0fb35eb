#pragma once
// One program per home folder. The first program on a home holds a lock on it for its whole run
// and listens beside it for addresses; a second program on the same home writes nothing, hands
// its addresses to the first (which opens them as addresses handed over by another application)
// and ends.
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
  // set) when it cannot be locked.
  static std::unique_ptr<HomeInstance> claim(const std::filesystem::path& home, std::string& error);
  ~HomeInstance();
  HomeInstance(const HomeInstance&) = delete;
  HomeInstance& operator=(const HomeInstance&) = delete;

  // From now on, each address a second program hands over goes to `open`, on `context`'s thread.
  // False (with `error` set) when nobody can hand addresses over.
  bool listen(boost::asio::io_context& context, std::function<void(const std::string&)> open, std::string& error);

 private:
  HomeInstance(std::filesystem::path home, int lockFd) : home_(std::move(home)), lockFd_(lockFd) {}
  void accept();

  std::filesystem::path home_;
  int lockFd_;
  std::unique_ptr<boost::asio::local::stream_protocol::acceptor> acceptor_;
  std::function<void(const std::string&)> open_;
};

// Hands `urls` to the program that holds `home`. False, with `error` saying why, when it cannot.
bool handOverToRunningProgram(const std::filesystem::path& home, const std::vector<std::string>& urls,
                              std::string& error);

}  // namespace tandor
