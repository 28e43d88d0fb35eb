#include "platform/net/SystemNameResolver.h"

#include <netdb.h>

#include <boost/asio/error.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {

using boost::asio::ip::tcp;

namespace {

// One request as the C library's worker sees it: it writes into `block` until the lookup ends.
struct Request {
  std::string host;
  std::string service;
  addrinfo hints{};
  gaicb block{};
};

// Requests given up while the C library's worker was still on them: that worker writes into
// them until it ends, so they are kept (reachable, never freed) rather than freed under it. Only
// a stop, at the program's end, leaves one here.
void keepForTheLibrary(std::unique_ptr<Request> request) {
  static std::mutex mutex;
  static auto* kept = new std::vector<std::unique_ptr<Request>>();
  std::lock_guard lock(mutex);
  kept->push_back(std::move(request));
}

boost::system::error_code errorOf(int result) {
  switch (result) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return boost::asio::error::host_not_found;
    case EAI_AGAIN:
      return boost::asio::error::host_not_found_try_again;
    case EAI_MEMORY:
      return boost::asio::error::no_memory;
    case EAI_SYSTEM:
      return {errno, boost::system::system_category()};
    default:
      return boost::asio::error::no_recovery;
  }
}

}  // namespace

std::vector<tcp::endpoint> resolveWithSystem(const std::string& host, int port, std::stop_token stop,
                                             boost::system::error_code& error) {
  auto request = std::make_unique<Request>();
  request->host = host;
  request->service = std::to_string(port);
  request->hints.ai_family = AF_UNSPEC;
  request->hints.ai_socktype = SOCK_STREAM;
  request->hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  request->block.ar_name = request->host.c_str();
  request->block.ar_service = request->service.c_str();
  request->block.ar_request = &request->hints;
  gaicb* list[] = {&request->block};
  if (const int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr); started != 0) {
    error = errorOf(started);
    return {};
  }
  constexpr timespec kSlice{0, 50'000'000};
  int result;
  while ((result = gai_error(&request->block)) == EAI_INPROGRESS) {
    if (stop.stop_requested()) {
      const int cancelled = gai_cancel(&request->block);
      if (cancelled == EAI_NOTCANCELED) {
        keepForTheLibrary(std::move(request));
      } else if (cancelled == EAI_ALLDONE && gai_error(&request->block) == 0) {
        freeaddrinfo(request->block.ar_result);
      }
      error = boost::asio::error::operation_aborted;
      return {};
    }
    gai_suspend(list, 1, &kSlice);
  }
  std::vector<tcp::endpoint> endpoints;
  if (result != 0) {
    error = errorOf(result);
    return endpoints;
  }
  for (const addrinfo* entry = request->block.ar_result; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    tcp::endpoint endpoint;
    std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
    endpoint.resize(entry->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  freeaddrinfo(request->block.ar_result);
  if (endpoints.empty()) error = boost::asio::error::host_not_found;
  return endpoints;
}

}  // namespace platform
