#pragma once
// The system's name lookup (the C library's, with its hosts file and name servers), made to
// give up when asked: the lookup runs on the C library's own worker, and the caller waits for
// it in short slices, so a slow name server never holds back the program's end.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {

// The addresses of `host` (never empty without an error); a stop asked for ends the wait with
// `operation_aborted`.
std::vector<boost::asio::ip::tcp::endpoint> resolveWithSystem(const std::string& host, int port, std::stop_token stop,
                                                               boost::system::error_code& error);

}  // namespace platform
