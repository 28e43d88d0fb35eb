#pragma once
// The server's open client connections, with the caps that keep a few hostile peers from
// shutting others out: at most `total` connections, at most `perAddress` from one address. A new
// connection that finds a cap reached takes the place of a connection that only holds it (waiting
// for a request, longest first, then reading a request head, the slowest first; never one on
// probation, which is new itself); the server answers the one that gives way 503 unless it waits
// for the next request on a connection kept alive, so that no request goes unanswered. When no such
// connection is there, a new one over the total cap waits to be accepted, and one over its
// address's cap is taken on probation: it is served only if it sends a whole request in a short
// time (so that an address busy with slow bodies still gets its quick requests answered), and
// an address holds at most as many on probation as its cap; beyond, it is refused.
// Thread-safe: the server's threads accept and end connections at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class HttpConnectionTable {
 public:
  enum class Phase {
    Idle,  // waiting for the first byte of a request
    Head,  // reading a request's head
    Busy,  // reading a body or answering
  };
  using Id = std::uint64_t;
  using Close = std::function<void()>;

  HttpConnectionTable(int total, int perAddress) : total_(total), perAddress_(perAddress) {}

  // Whether a new connection can be taken now: below the total cap, or a connection can give way.
  bool canTakeAnother() const;
  // Enters a connection from `address` in phase Idle, its `close` ending it from any thread.
  // Returns its id, or nullopt when the address is at its cap with no connection to give way and
  // as many on probation. The connections that gave way are left out of the counts at once; they
  // are closed here.
  std::optional<Id> admit(const std::string& address, Close close);
  // Whether the connection was taken over its address's cap (see above).
  bool isOnProbation(Id id) const;
  void setPhase(Id id, Phase phase);
  void remove(Id id);
  // At least half of the total cap is taken: waits for requests are cut short.
  bool busy() const;
  int size() const;

 private:
  struct Entry {
    std::string address;
    Close close;
    Phase phase = Phase::Idle;
    std::chrono::steady_clock::time_point since;
    bool probation = false;
  };
  // Whether the connection may give way to a new one: neither at work nor on probation.
  static bool canGiveWay(const Entry& entry);
  // The connection that gives way among those `address` selects (all when empty), or end().
  std::map<Id, Entry>::iterator victim(const std::string& address);
  // The connections from `address` on probation, or the others.
  int countFrom(const std::string& address, bool probation) const;

  const int total_;
  const int perAddress_;
  mutable std::mutex mutex_;
  std::map<Id, Entry> entries_;
  Id next_ = 1;
};

}  // namespace platform
