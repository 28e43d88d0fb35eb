/*
 * Holds one host string for the whole process; the mutex guards every read and write, and readers
 * get copies.
 */
#include "common/ServiceHost.h"

#include <mutex>

namespace tandor {
namespace {
std::mutex hostMutex;
std::string host = "127.0.0.1:8085";
}  // namespace

std::string serviceHost() {
  std::lock_guard lock(hostMutex);
  return host;
}

void setServiceHost(const std::string& hostAndPort) {
  std::lock_guard lock(hostMutex);
  host = hostAndPort;
}

}  // namespace tandor
