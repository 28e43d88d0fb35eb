#pragma once
// A TCP relay on a loopback address in front of a server: each connection it accepts is joined
// to a new connection to the server, and bytes go both ways until the test silences it. A
// silenced connection forwards nothing more either way, yet both of its sockets stay open: a
// path that stops carrying bytes without breaking, which neither end hears as an error or an
// end. Runs on its own thread; every call is safe from the test's thread.
#include <cstddef>
#include <memory>
#include <string>

namespace peers {

class SilentProxy {
 public:
  // Binds `address` on a free port; throws when it cannot.
  SilentProxy(const std::string& address, const std::string& serverAddress, unsigned short serverPort);
  ~SilentProxy();
  SilentProxy(const SilentProxy&) = delete;
  SilentProxy& operator=(const SilentProxy&) = delete;

  unsigned short port() const;
  // Silences every connection joined so far; later ones forward.
  void silenceOpenConnections();
  // Silences every connection, later ones too: those are accepted and held, never joined.
  void silenceEverything();
  // Connections accepted so far.
  std::size_t connections() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace peers
