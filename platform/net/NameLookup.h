#pragma once
// Host names looked up away from the main thread, each on a thread of its own, so that a
// lookup that takes long holds back no other lookup; the answer of a lookup given up is dropped.
// At most kMaxRunning lookups run at once; later ones wait for a free place, in order. As the
// program exits, every lookup still running is told to stop and its thread joined, so no
// lookup outlives the program's statics; a system lookup that cannot stop and does not end
// within a second is left to the process's end, so that a silent name server holds back no quit.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {

class NameLookup {
 public:
  using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
  // The answer, on the main run loop: the error, or the addresses (never empty then).
  using Done = std::function<void(const boost::system::error_code& error, const Endpoints& endpoints)>;
  // How names become addresses; it may block as long as it likes, but returns soon once `stop`
  // is asked for (the program is ending; its answer is dropped then).
  using Resolver = std::function<Endpoints(const std::string& host, int port, std::stop_token stop,
                                           boost::system::error_code& error)>;

  static constexpr std::size_t kMaxRunning = 32;

  // Starts looking `host` up; `done` runs once on the main run loop unless the lookup is
  // cancelled (or released) first.
  static std::shared_ptr<NameLookup> start(const std::string& host, int port, Done done);
  // The system's resolver by default; tests put one of their own in place (empty: the system's).
  static void setResolver(Resolver resolver);

  ~NameLookup();
  void cancel();

  // What the lookup's thread and the main thread share.
  struct Shared;

 private:
  NameLookup() = default;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
