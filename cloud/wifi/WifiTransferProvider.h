#pragma once
// Starts and stops the one Wi-Fi transfer server of the process (port 8080, documents folder as
// its root, advertised as "_http._tcp.") and tells the user the address to type on a computer.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/wifi/InterfaceAddresses.h"

namespace tandor {

class WifiTransferProvider : public std::enable_shared_from_this<WifiTransferProvider> {
 public:
  static constexpr unsigned short kDefaultPort = 8080;
  static constexpr const char* kServiceType = "_http._tcp.";

  static std::shared_ptr<WifiTransferProvider> initWithPath(const std::string& path);

  // Where the server listens from its next start; tests choose a loopback address and port (0:
  // any free one).
  static void setListeningAddress(const std::string& address, unsigned short port);
  // The port listened on, 0 when stopped.
  static unsigned short listeningPort();

  bool startServer();
  bool stopServer();
  static bool isServerRunning();
  // The address report: reads the interfaces on a background thread, then displayInfoUpdate.
  void list();
  void displayInfoUpdate(const std::vector<wifi::InterfaceAddress>& interfaces);
  void alert(const std::string& message);

  const std::string& devicePath() const { return devicePath_; }
  // Interface name to address, of the last report.
  const std::map<std::string, std::string>& addresses() const { return addresses_; }

 private:
  explicit WifiTransferProvider(std::string path) : devicePath_(std::move(path)) {}

  std::string devicePath_;
  std::map<std::string, std::string> addresses_;
};

}  // namespace tandor
