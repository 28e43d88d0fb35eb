#include "app/HomeInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/asio/read.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace tandor {
namespace {
using boost::asio::local::stream_protocol;

// The first program listens as soon as it holds the home, but answers only once it has started
// (its web engine too), which takes a while on a busy machine.
constexpr int kHandOverTimeoutMs = 30000;
// A program that holds the home but does not listen yet is waited for this long: it is between
// taking the lock and listening.
constexpr auto kListeningPatience = std::chrono::seconds(5);

// A program that holds the home and quits is waited for this long: it saves what it keeps
// and ends its threads, then its lock goes with it.
constexpr auto kQuittingPatience = std::chrono::seconds(30);

// All three live in the home's temporary folder, which only the program uses.
std::filesystem::path lockPath(const std::filesystem::path& home) { return home / "tmp" / "tandor.lock"; }
// Made by a program that quits; removed by the next one that takes the home.
std::filesystem::path quittingPath(const std::filesystem::path& home) { return home / "tmp" / "tandor.quitting"; }
std::filesystem::path socketPath(const std::filesystem::path& home) { return home / "tmp" / "tandor.socket"; }

bool fitsSocketAddress(const std::filesystem::path& path) {
  return path.native().size() < sizeof(sockaddr_un{}.sun_path);
}

// One connection: every line it sends is an address; "ok" answers once it has closed its side.
struct HandOver : std::enable_shared_from_this<HandOver> {
  explicit HandOver(stream_protocol::socket accepted)
      : socket(std::make_shared<stream_protocol::socket>(std::move(accepted))) {}
  std::shared_ptr<stream_protocol::socket> socket;
  boost::asio::streambuf received;

  void start(std::function<void(const std::string&)> open) {
    auto self = shared_from_this();
    boost::asio::async_read(*socket, received, [self, open](const boost::system::error_code& error, std::size_t) {
      if (error != boost::asio::error::eof) return;
      std::istream lines(&self->received);
      for (std::string url; std::getline(lines, url);) {
        if (url.empty()) continue;
        platform::logInfo("address handed over by a second program: " + url);
        open(url);
      }
      boost::asio::async_write(*self->socket, boost::asio::buffer("ok\n", 3),
                               [self](const boost::system::error_code&, std::size_t) {});
    });
  }
};
}  // namespace

std::unique_ptr<HomeInstance> HomeInstance::claim(const std::filesystem::path& home, std::string& error) {
  platform::createPrivateFolders(lockPath(home).parent_path());
  int fd = ::open(lockPath(home).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot lock the home folder " + home.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // A program that is quitting lets go of the lock soon: it is waited for.
  int lockError = 0;
  const auto giveUp = std::chrono::steady_clock::now() + kQuittingPatience;
  while ((lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno) == EWOULDBLOCK &&
         std::filesystem::exists(quittingPath(home)) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (lockError != 0) {
    if (lockError != EWOULDBLOCK)
      error = "cannot lock the home folder " + home.string() + ": " + std::strerror(lockError);
    ::close(fd);
    return nullptr;
  }
  std::error_code ignored;
  std::filesystem::remove(quittingPath(home), ignored);
  return std::unique_ptr<HomeInstance>(new HomeInstance(home, fd));
}

HomeInstance::~HomeInstance() {
  refuseHandOvers();
  ::close(lockFd_);
}

void HomeInstance::refuseHandOvers() {
  if (!acceptor_) return;
  // First the mark, so that a program started from now on waits for the lock.
  std::ofstream{quittingPath(home_)};
  boost::system::error_code ignored;
  acceptor_->close(ignored);
  acceptor_.reset();
  std::error_code ec;
  std::filesystem::remove(socketPath(home_), ec);
  for (auto& connection : connections_) {
    if (auto socket = connection.lock()) socket->close(ignored);
  }
  connections_.clear();
}

bool HomeInstance::listen(boost::asio::io_context& context, std::function<void(const std::string&)> open,
                          std::string& error) {
  const auto path = socketPath(home_);
  if (!fitsSocketAddress(path)) {
    error = "the home folder's path is too long for a second program to hand addresses over";
    return false;
  }
  // What a program that held the lock before left behind.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  try {
    acceptor_ = std::make_unique<stream_protocol::acceptor>(context, stream_protocol::endpoint(path.string()));
  } catch (const boost::system::system_error& e) {
    error = "cannot take addresses from a second program: " + std::string(e.what());
    return false;
  }
  open_ = std::move(open);
  accept();
  return true;
}

void HomeInstance::accept() {
  acceptor_->async_accept([this](const boost::system::error_code& error, stream_protocol::socket socket) {
    if (error == boost::asio::error::operation_aborted || !acceptor_) return;
    if (!error) {
      auto handOver = std::make_shared<HandOver>(std::move(socket));
      std::erase_if(connections_, [](const auto& connection) { return connection.expired(); });
      connections_.push_back(handOver->socket);
      handOver->start(open_);
    }
    accept();
  });
}

bool handOverToRunningProgram(const std::filesystem::path& home, const std::vector<std::string>& urls,
                              std::string& error) {
  const std::string busy = "the home folder " + home.string() + " is in use by another tandor";
  const auto path = socketPath(home);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || !fitsSocketAddress(path)) {
    if (fd >= 0) ::close(fd);
    error = busy + ", which cannot take addresses";
    return false;
  }
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const auto giveUp = std::chrono::steady_clock::now() + kListeningPatience;
  int connectError;
  // (A program that quits takes nothing more: its home is waited for instead.)
  while ((connectError = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno) != 0 &&
         (connectError == ENOENT || connectError == ECONNREFUSED) && !std::filesystem::exists(quittingPath(home)) &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (connectError != 0) {
    error = busy + ", which does not take addresses (" + std::strerror(connectError) + ")";
    ::close(fd);
    return false;
  }
  std::string lines;
  for (const auto& url : urls) lines += url + "\n";
  bool sent = true;
  for (size_t done = 0; sent && done < lines.size();) {
    ssize_t n = ::send(fd, lines.data() + done, lines.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    sent = n > 0;
    if (sent) done += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char answer[3] = {};
  pollfd waiting{fd, POLLIN, 0};
  bool answered = sent && ::poll(&waiting, 1, kHandOverTimeoutMs) == 1 && ::recv(fd, answer, sizeof answer, 0) == 3 &&
                  std::memcmp(answer, "ok\n", 3) == 0;
  ::close(fd);
  if (!answered) error = busy + ", which did not take the addresses";
  return answered;
}

}  // namespace tandor
