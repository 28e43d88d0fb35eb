#pragma once
// Advertises a service on the local network through the Avahi daemon, for as long as the object
// lives. Without a daemon that answers, it advertises nothing and says so in one log line.
#include <atomic>
#include <string>

namespace platform {

class ServiceAdvertiser {
 public:
  // `type` as "_http._tcp." (the final dot is optional); an empty `name` is the host's name.
  ServiceAdvertiser(const std::string& type, const std::string& name, unsigned short port);
  ~ServiceAdvertiser();
  ServiceAdvertiser(const ServiceAdvertiser&) = delete;
  ServiceAdvertiser& operator=(const ServiceAdvertiser&) = delete;

  // Whether a daemon answered (the service is being registered).
  bool hasDaemon() const { return client_ != nullptr; }
  // Whether the daemon reports the service registered on the network.
  bool isEstablished() const { return established_; }
  const std::string& name() const { return name_; }

  // Internal: the daemon's reports.
  void clientChanged(void* client, int state);
  void groupChanged(int state);

 private:
  void addService(void* client);

  std::string type_;
  std::string name_;
  unsigned short port_;
  void* poll_ = nullptr;
  void* client_ = nullptr;
  void* group_ = nullptr;
  std::atomic<bool> established_{false};
};

}  // namespace platform
