#pragma once
// Relayed TCP connections that the rendering server asks the device to open ("xr"), keyed by
// the server's connection id. Bytes from the server are written to the connection as it accepts
// them; bytes from the connection are handed to the session in blocks of at most 4096, one per
// write pass, in the order in which the connections reported them. Whatever the server asks, the
// manager stays bounded: at most kMaxConnections relays (a new id beyond that is answered as a
// failed connection), at most kMaxPendingBytes waiting for one relay and kMaxTotalPendingBytes
// for all of them together (a relay whose bytes would go beyond either is closed and reported
// closed). A relay replaced or closed lets go of its socket and its bytes at once.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/SocketStream.h"

namespace tandor {

class ProxyManager;

class ProxyManagerDelegate {
 public:
  virtual ~ProxyManagerDelegate() = default;
  virtual void connectionConnectedWithUniqueIdAndAddressAndLocalPort(ProxyManager& manager, const std::string& uniqueId,
                                                                     const std::string& address, int port) = 0;
  virtual void connectionConnectionFailedWithUniqueId(ProxyManager& manager, const std::string& uniqueId) = 0;
  virtual void connectionClosedWithUniqueId(ProxyManager& manager, const std::string& uniqueId) = 0;
  virtual void connectionHasData(ProxyManager& manager) = 0;
  virtual void connectionFlushDataWithLengthForUniqueId(ProxyManager& manager, const std::uint8_t* bytes,
                                                        std::size_t length, const std::string& uniqueId) = 0;
};

// One block of bytes read from a relayed connection, for the server.
struct ProxyBlock {
  std::string uniqueId;
  std::vector<std::uint8_t> data;
};

class ProxyManager : public platform::StreamDelegate {
 public:
  static constexpr std::size_t kReadBlockSize = 4096;
  static constexpr std::size_t kFlushBlockSize = 65536;
  static constexpr std::size_t kMaxConnections = 256;
  static constexpr std::size_t kMaxPendingBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxTotalPendingBytes = 16 * 1024 * 1024;

  ProxyManager() = default;
  // Closes every remaining connection, telling the delegate of each.
  ~ProxyManager() override;

  void setDelegate(ProxyManagerDelegate* delegate) { delegate_ = delegate; }

  void newConnectionWithIdAndAddressAndPort(const std::string& uniqueId, const std::string& address, int port);
  void writeDataForUniqueIdWithData(const std::string& uniqueId, const std::uint8_t* bytes, std::size_t length);
  // Closes a connection without telling anyone (the callers decide what to send).
  void terminateConnectionWithUniqueId(const std::string& uniqueId);
  std::optional<ProxyBlock> readDataReturningUniqueIdAndData();

  void streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) override;

  bool hasConnection(const std::string& uniqueId) const { return connections_.count(uniqueId) != 0; }
  std::size_t connectionCount() const { return connections_.size(); }
  // The bytes from the server that wait for their targets, over all relays.
  std::size_t pendingBytes() const { return pendingBytes_; }

 private:
  struct Connection {
    std::shared_ptr<platform::InputStream> input;
    std::shared_ptr<platform::OutputStream> output;
    std::vector<std::uint8_t> writeBuffer;
    std::string description;  // "address:port"
  };

  std::optional<std::string> uniqueIdForStream(const platform::Stream& stream) const;
  void writeDataWithOutputStream(platform::OutputStream& stream);
  void addAsReadable(const std::string& uniqueId);
  void connectionOpened(platform::Stream& stream, const std::string& uniqueId);
  void flushRemainingInput(platform::InputStream& input, const std::string& uniqueId);
  void closeAndReport(const std::string& uniqueId);

  ProxyManagerDelegate* delegate_ = nullptr;
  std::map<std::string, Connection> connections_;
  std::map<const platform::Stream*, std::string> streamToUniqueId_;
  std::deque<std::string> readableStreams_;
  std::size_t pendingBytes_ = 0;
};

// The port as the server expects it in "xc": the socket address's port field (network byte
// order) read as a little-endian integer, so 80 is reported as 20480 and 443 as 47873.
int reportedPortForPeerPort(int port);

}  // namespace tandor
