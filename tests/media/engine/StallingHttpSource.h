/*
 * Acts the slow server with one background thread, which accepts a connection, answers it, closes
 * it and only then takes the next. The constructor opens the listener and starts the thread;
 * answer() sends the first part, waits, then sends the rest. The thread shares its flags and
 * connection_ with release() and the destructor under mutex_, and changed_ wakes it. Nothing takes
 * a release back, so later connections get the file without a pause.
 */
#pragma once
// A loopback HTTP source of one file, answered as a stream (no byte ranges): each connection gets
// the first `sentBeforeStall` bytes at once and the rest only after release(), as from a network
// that stalls. Real time; the engine under test reads it as any address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace mediatest {

class StallingHttpSource {
 public:
  StallingHttpSource(std::string content, std::size_t sentBeforeStall)
      : content_(std::move(content)), sentBeforeStall_(std::min(sentBeforeStall, content_.size())) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address names no port, so bind() takes a free one and getsockname() reads back which,
    // for url().
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingHttpSource() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      // Ends a recv() or send() that blocks the thread, which changed_ cannot wake. It is done
      // under the lock because serve() clears connection_ under it before closing, so the number
      // cannot yet belong to another socket.
      if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    }
    changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  StallingHttpSource(const StallingHttpSource&) = delete;
  StallingHttpSource& operator=(const StallingHttpSource&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stalling.mkv"; }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  void serve() {
    while (true) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      {
        std::lock_guard lock(mutex_);
        // The destructor could not shut down a connection accepted after it looked, so that one is
        // dropped here rather than answered, which could hold up the join.
        if (stopping_) {
          ::close(connection);
          return;
        }
        connection_ = connection;
      }
      answer(connection);
      {
        std::lock_guard lock(mutex_);
        connection_ = -1;
      }
      ::close(connection);
    }
  }
  void answer(int connection) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const auto n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: video/x-matroska\r\nContent-Length: " + std::to_string(content_.size()) +
        "\r\nConnection: close\r\n\r\n";
    if (!sendAll(connection, head) || !sendAll(connection, content_.substr(0, sentBeforeStall_))) return;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return released_ || stopping_; });
      if (stopping_) return;
    }
    sendAll(connection, content_.substr(sentBeforeStall_));
  }
  static bool sendAll(int connection, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      // send() may take only part of the bytes. MSG_NOSIGNAL makes a connection closed by the
      // reader a failed call, not a signal that ends the process.
      const auto n = ::send(connection, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  const std::string content_;
  const std::size_t sentBeforeStall_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool stopping_ = false;
  int connection_ = -1;
  std::thread thread_;
};

}  // namespace mediatest
