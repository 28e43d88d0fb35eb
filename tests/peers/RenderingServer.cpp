/*
 * Runs a scripted TCP server on one background thread. Each accepted connection gets a session
 * record and a Connection that reads, decodes and records what arrives, and plays script steps one
 * at a time once the header is in. A connection opening with the test request line is echoed
 * instead. Calls from the test either post work to the io_context, so script state stays on the
 * server's thread, or take the mutex that guards the records, the step count and the observer. The
 * step count rises when steps are given and falls when they finish or are dropped.
 */
#include "tests/peers/RenderingServer.h"

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace peers {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Step = ServerScript::Step;

// The newline is part of the match, so a longer path that merely begins with /qmtest does not
// count as a network test.
constexpr std::string_view kTestRequestLine = "GET /qmtest\n";
// The echoed byte that OneByteWrong changes.
constexpr std::size_t kWrongEchoByte = 1000;

struct RenderingServer::Impl {
  Impl(const std::string& address, unsigned short port)
      : acceptor(context, tcp::endpoint(asio::ip::make_address(address), port)) {}

  void accept();
  // Counts steps given and carried out (or dropped with their session).
  void addOutstanding(std::size_t count) {
    std::lock_guard lock(mutex);
    outstanding += count;
  }
  void finishSteps(std::size_t count) {
    std::lock_guard lock(mutex);
    outstanding -= count;
  }

  asio::io_context context;
  tcp::acceptor acceptor;
  std::thread thread;

  mutable std::mutex mutex;  // guards what the test thread reads
  std::vector<SessionRecord> records;
  // Steps counted but not yet finished or dropped; scripts still waiting for a session are
  // included.
  std::size_t outstanding = 0;
  std::function<void(std::size_t, const ReceivedMessage&)> observer;

  // Touched on the server's thread only.
  bool stopping = false;
  TestEcho testEcho = TestEcho::Exact;
  ServerScript greeting;
  std::vector<Step> waiting;  // scripts for the next session
  // The newest accepted connection, or null once that one has ended. Scripts given by play() go to
  // it alone.
  std::shared_ptr<Connection> current;
  // Holds the open connections so that the destructor can end them; end() removes its own entry.
  std::vector<std::shared_ptr<Connection>> connections;
};

struct RenderingServer::Connection : std::enable_shared_from_this<Connection> {
  Connection(Impl& owner, tcp::socket s, std::size_t i)
      : impl(owner), socket(std::move(s)), timer(owner.context), index(i) {}

  void read() {
    // The handler holds a shared pointer to the connection, so the buffer outlives the pending
    // read even after end() has dropped the server's references.
    socket.async_read_some(asio::buffer(buffer),
                           [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                             if (ec) {
                               // An aborted read while the server stops is not the device's doing,
                               // so it is not recorded as a close by the peer.
                               self->end(!self->impl.stopping);
                               return;
                             }
                             self->received(n);
                             self->read();
                           });
  }

  void received(std::size_t count) {
    std::string_view bytes(buffer.data(), count);
    if (echoing) {
      echo(bytes);
      return;
    }
    if (!headerIn) {
      // A network-test connection is told by its request line; after its header it is echoed.
      preHeader.append(bytes);
      auto end = preHeader.find("\n\n");
      if (end != std::string::npos && preHeader.starts_with(kTestRequestLine)) {
        // Set before decode(), which then records the header but enqueues no greeting or waiting
        // script for this connection.
        echoing = true;
        // What came in the same read after the blank line is already test data: it is echoed, not
        // decoded.
        std::string rest = preHeader.substr(end + 2);
        decode(std::string_view(preHeader).substr(0, end + 2));
        echo(rest);
        return;
      }
    }
    decode(bytes);
  }

  void echo(std::string_view bytes) {
    if (impl.testEcho == TestEcho::Silent || bytes.empty()) return;
    std::string out(bytes);
    // The position is counted over the whole connection, not per read. With 900 bytes echoed and
    // 200 more arriving, 1000 lies within 900 to 1099, so out[100] is the byte inverted.
    if (impl.testEcho == TestEcho::OneByteWrong && echoed <= kWrongEchoByte && kWrongEchoByte < echoed + out.size()) {
      out[kWrongEchoByte - echoed] = static_cast<char>(out[kWrongEchoByte - echoed] ^ 0xFF);
    }
    echoed += out.size();
    echoQueue.push_back(std::move(out));
    // A size of one means no write was under way. Otherwise the pending write's handler goes on to
    // this entry, so two writes never overlap on the socket.
    if (echoQueue.size() == 1) writeEcho();
  }

  void writeEcho() {
    if (!open || echoQueue.empty()) return;
    asio::async_write(socket, asio::buffer(echoQueue.front()),
                      [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                        if (ec) {
                          self->end(false);
                          return;
                        }
                        // The front string backs the pending write and may be removed only now;
                        // pushing to the back of a deque leaves it in place meanwhile.
                        self->echoQueue.pop_front();
                        self->writeEcho();
                      });
  }

  void decode(std::string_view bytes) {
    std::size_t known = decoder.messages().size();
    decoder.feed(bytes);
    std::function<void(std::size_t, const ReceivedMessage&)> observer;
    {
      std::lock_guard lock(impl.mutex);
      auto& record = impl.records[index];
      record.header = decoder.header();
      record.headerLines = decoder.headerLines();
      record.messages = decoder.messages();
      record.decodeError = decoder.error();
      // Copied so that it can be called without the lock; an observer that calls sessions() would
      // otherwise deadlock on the mutex.
      observer = impl.observer;
    }
    if (observer) {
      for (std::size_t i = known; i < decoder.messages().size(); ++i) observer(index, decoder.messages()[i]);
    }
    if (!headerIn && decoder.header()) {
      headerIn = true;
      if (echoing) return;
      enqueue(impl.greeting.steps());
      // Greeting steps are counted here, once for each session that plays them, because
      // setGreeting() counts nothing. The waiting steps below were already counted by play().
      impl.addOutstanding(impl.greeting.steps().size());
      // An older connection whose header comes late must not take scripts meant for the newest
      // one.
      if (impl.current.get() == this) {
        enqueue(impl.waiting);
        impl.waiting.clear();
      }
    }
  }

  bool accepts() const { return open && headerIn && !echoing; }

  void enqueue(const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    next();
  }

  void next() {
    // One step runs at a time: busy stays set until the step's completion calls stepDone(), which
    // starts the next.
    if (busy || !open || steps.empty()) return;
    busy = true;
    Step step = std::move(steps.front());
    steps.pop_front();
    auto self = shared_from_this();
    if (auto* write = std::get_if<ServerScript::Write>(&step)) {
      pieces = cut(*write);
      writePiece(0);
    } else if (auto* pause = std::get_if<ServerScript::Pause>(&step)) {
      timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(pause->seconds)));
      timer.async_wait([self](boost::system::error_code ec) {
        // If the session ended during the pause, end() has already counted this step as finished,
        // so it must not be counted again.
        if (ec || !self->open) return;
        self->stepDone();
      });
    } else {
      // Cleared first because this step is counted on the next line; end() would count it a second
      // time if busy were still set.
      busy = false;
      impl.finishSteps(1);
      end(false);
    }
  }

  // Offsets may come in any order. Those at 0, repeated, or at or past the end are skipped, so
  // they add no empty pieces: 10 bytes with splits 7, 3, 3, 12 give pieces of 3, 4 and 3 bytes.
  // Empty bytes give one empty piece.
  static std::vector<std::string> cut(const ServerScript::Write& write) {
    std::vector<std::size_t> splits = write.splits;
    std::sort(splits.begin(), splits.end());
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at : splits) {
      if (at <= start || at >= write.bytes.size()) continue;
      out.push_back(write.bytes.substr(start, at - start));
      start = at;
    }
    out.push_back(write.bytes.substr(start));
    return out;
  }

  // Each piece is its own write, begun when the one before has completed. The strings stay in the
  // pieces member because the pending write points into them.
  void writePiece(std::size_t i) {
    if (!open) return;
    if (i == pieces.size()) {
      stepDone();
      return;
    }
    asio::async_write(socket, asio::buffer(pieces[i]),
                      [self = shared_from_this(), i](boost::system::error_code ec, std::size_t) {
                        if (ec) {
                          self->end(false);
                          return;
                        }
                        self->writePiece(i + 1);
                      });
  }

  void stepDone() {
    busy = false;
    impl.finishSteps(1);
    next();
  }

  // Ends the session: by the device's close (recorded), by a Close step, a failed write or the
  // server's stop. Steps not carried out are dropped.
  void end(bool byPeer) {
    // Several paths can reach this for one connection, such as a failed write followed by the
    // aborted read; the first one alone takes effect.
    if (!open) return;
    open = false;
    if (byPeer) {
      std::lock_guard lock(impl.mutex);
      impl.records[index].closedByPeer = true;
    }
    // Dropped steps leave the count as well, the running one included, so that scriptsDone() can
    // still become true.
    impl.finishSteps(steps.size() + (busy ? 1 : 0));
    steps.clear();
    boost::system::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
    timer.cancel();
    // Checked so that an older session's end does not detach a newer one.
    if (impl.current.get() == this) impl.current.reset();
    std::erase(impl.connections, shared_from_this());
  }

  Impl& impl;
  tcp::socket socket;
  asio::steady_timer timer;
  std::size_t index;
  ClientStreamDecoder decoder;
  std::array<char, 65536> buffer{};
  std::deque<Step> steps;
  std::vector<std::string> pieces;
  bool busy = false;
  bool open = true;
  bool headerIn = false;
  std::string preHeader;  // bytes before the header's end, to tell a network-test connection
  bool echoing = false;
  std::size_t echoed = 0;
  std::deque<std::string> echoQueue;
};

void RenderingServer::Impl::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    // Closing the acceptor completes the pending accept with an error, and not accepting again
    // lets run() end.
    if (ec || stopping) return;
    boost::system::error_code ignored;
    // Without this, small pieces of a split write could be held back and merged into one segment.
    socket.set_option(tcp::no_delay(true), ignored);
    std::size_t index;
    {
      std::lock_guard lock(mutex);
      // Records are never removed, so the index stays valid for the server's life and doubles as
      // the session number given to the observer.
      index = records.size();
      records.emplace_back();
    }
    auto connection = std::make_shared<Connection>(*this, std::move(socket), index);
    current = connection;
    connections.push_back(connection);
    connection->read();
    accept();
  });
}

RenderingServer::RenderingServer(const std::string& address, unsigned short port)
    : impl_(std::make_shared<Impl>(address, port)), address_(address) {
  port_ = impl_->acceptor.local_endpoint().port();
  // Must come before the thread starts: run() returns at once when the context has no pending
  // work.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->context.run(); });
}

RenderingServer::~RenderingServer() {
  // Closing everything lets each pending operation finish as aborted; run() then returns.
  asio::post(impl_->context, [impl = impl_.get()] {
    impl->stopping = true;
    boost::system::error_code ec;
    impl->acceptor.close(ec);
    // Iterates over a copy because end() erases each connection from the original.
    auto connections = impl->connections;
    for (auto& connection : connections) connection->end(false);
  });
  impl_->thread.join();
}

void RenderingServer::setGreeting(ServerScript greeting) {
  // Posted work runs in the order given, so a greeting set before play() is in place before that
  // script is handled.
  asio::post(impl_->context, [impl = impl_.get(), greeting = std::move(greeting)] { impl->greeting = greeting; });
}

void RenderingServer::setTestEcho(TestEcho echo) {
  asio::post(impl_->context, [impl = impl_.get(), echo] { impl->testEcho = echo; });
}

void RenderingServer::play(ServerScript script) {
  // Counted before posting, so scriptsDone() cannot report true between this call and the moment
  // the server's thread picks the script up.
  impl_->addOutstanding(script.steps().size());
  asio::post(impl_->context, [impl = impl_.get(), script = std::move(script)] {
    if (impl->current && impl->current->accepts()) {
      impl->current->enqueue(script.steps());
    } else {
      impl->waiting.insert(impl->waiting.end(), script.steps().begin(), script.steps().end());
    }
  });
}

void RenderingServer::setMessageObserver(std::function<void(std::size_t, const ReceivedMessage&)> observer) {
  // Replacing the observer does not wait for a call in progress: decode() may still be running its
  // copy of the old one.
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

std::vector<SessionRecord> RenderingServer::sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records;
}

bool RenderingServer::scriptsDone() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->outstanding == 0;
}

}  // namespace peers
