#include "cloud/wifi/WifiTransferProvider.h"

#include "cloud/wifi/WiFiHTTPConnection.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/net/HttpServer.h"
#include "platform/ui/AlertView.h"

namespace tandor {

using platform::localized;

namespace {

struct ServerSettings {
  std::string address = "0.0.0.0";
  unsigned short port = WifiTransferProvider::kDefaultPort;
};

ServerSettings& settings() {
  static ServerSettings s;
  return s;
}

// The process's one server; made again (only while stopped) when its settings or the documents
// folder changed since it was made.
std::unique_ptr<platform::HttpServer>& sharedServer() {
  static std::unique_ptr<platform::HttpServer> server;
  return server;
}

// The address reports under way, of every provider: a stop, on whichever provider, waits for
// those of the start before it, and the program's end joins any left, so that none outlives the
// statics even when the main run loop never runs again to take its report.
platform::WorkerThreads& addressReports() {
  static platform::WorkerThreads reports;
  return reports;
}

void replace(std::string& text, const std::string& what, const std::string& with) {
  if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

std::shared_ptr<WifiTransferProvider> WifiTransferProvider::initWithPath(const std::string& path) {
  return std::shared_ptr<WifiTransferProvider>(new WifiTransferProvider(path));
}

void WifiTransferProvider::setListeningAddress(const std::string& address, unsigned short port) {
  settings() = {address, port};
}

unsigned short WifiTransferProvider::listeningPort() {
  auto& server = sharedServer();
  return server ? server->listeningPort() : 0;
}

bool WifiTransferProvider::isServerRunning() {
  auto& server = sharedServer();
  return server && server->isRunning();
}

bool WifiTransferProvider::startServer() {
  auto& server = sharedServer();
  if (server && server->isRunning()) return true;
  auto root = platform::AppFolders::documents();
  const auto& wanted = settings();
  if (!server || server->config().documentRoot != root || server->config().address != wanted.address ||
      server->config().port != wanted.port) {
    platform::HttpServer::Config config;
    config.address = wanted.address;
    config.port = wanted.port;
    config.documentRoot = root;
    config.serviceType = kServiceType;
    config.connectionFactory = [] { return std::make_unique<WiFiHTTPConnection>(); };
    server = std::make_unique<platform::HttpServer>(std::move(config));
  }
  if (auto error = server->start()) {
    std::string message = localized("Error starting HTTP Server: %@");
    replace(message, "%@", *error);
    alert(message);
    return false;
  }
  addressReports().start([self = shared_from_this()] { self->list(); });
  return true;
}

bool WifiTransferProvider::stopServer() {
  // The address reports under way only read the interfaces: they end at once.
  addressReports().join();
  auto& server = sharedServer();
  if (server) {
    server->stop();
    alert(localized("WiFi Transfer Server is stopped."));
  }
  return true;
}

void WifiTransferProvider::list() { displayInfoUpdate(wifi::readInterfaceAddresses()); }

void WifiTransferProvider::displayInfoUpdate(const std::vector<wifi::InterfaceAddress>& interfaces) {
  std::map<std::string, std::string> addresses;
  for (const auto& i : interfaces) addresses.emplace(i.name, i.address);
  auto chosen = wifi::transferAddress(interfaces);
  // The texts, the server's port (the server may be stopped there meanwhile) and the provider
  // belong to the main thread; the reporting thread only hands them the interfaces and ends.
  platform::RunLoop::main().performOnMainThread([self = shared_from_this(), addresses, chosen] {
    self->addresses_ = addresses;
    if (!chosen) {
      self->alert("Wifi: No Connection!\n");
      return;
    }
    std::string message = localized("Connect from your computer browser using\nhttp://%@:%d (Internal) or\n");
    replace(message, "%@", *chosen);
    message += localized("Ensure no firewall is blocking your traffic/port.");
    replace(message, "%d", std::to_string(listeningPort()));
    self->alert(message);
  });
}

void WifiTransferProvider::alert(const std::string& message) {
  auto shown =
      std::make_shared<platform::AlertView>(localized("WiFi Transfer"), message, nullptr, localized("Dismiss"));
  shown->show();
}

}  // namespace tandor
