/*
 * Runs a pair of input and output streams over one TCP socket on the main run loop. Both streams
 * share a connection object that keeps the socket, the state and each stream's status; the streams
 * only forward to it. The first open starts the name lookup, then the connect, and success or
 * failure is reported to both delegates. After that, one-shot waits on the socket announce bytes
 * or space, and a read or write by the delegate arms the next wait. The socket closes when neither
 * stream uses it any more.
 */
#include "platform/net/SocketStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/net/NameLookup.h"

namespace platform {

using boost::asio::ip::tcp;

// The socket behind a stream pair. Lives as long as either stream; reports to the streams
// through back pointers that each stream clears when it dies.
class SocketConnection : public std::enable_shared_from_this<SocketConnection> {
 public:
  SocketConnection(std::string host, int port)
      : host_(std::move(host)), port_(port), socket_(RunLoop::main().context()) {}

  // Must run before either stream is used: a stream is told apart by comparing it with input_, and
  // whatever does not match is taken for the output.
  void attach(InputStream* input, OutputStream* output) {
    input_ = input;
    output_ = output;
  }

  void detach(Stream* stream) {
    if (stream == input_) input_ = nullptr;
    if (stream == output_) output_ = nullptr;
    closeIfUnused();
  }

  // The first open of the pair starts connecting; a second one during the connect only marks its
  // stream as Opening, and connected() later turns both to Open.
  void opened(Stream& stream) {
    streamStatus(stream) = state_ == State::Connected ? StreamStatus::Open : StreamStatus::Opening;
    if (state_ == State::Idle) {
      connect();
    } else if (state_ == State::Connected) {
      // Connected already for the other stream: this one hears its opening on the next turn.
      post(&stream, StreamEvent::OpenCompleted);
    } else if (state_ == State::Failed) {
      // The connect failed before this stream was opened, so it gets the error now, through the
      // run loop like other posted events.
      streamStatus(stream) = StreamStatus::Error;
      post(&stream, StreamEvent::ErrorOccurred);
    }
  }

  void closed(Stream& stream) {
    streamStatus(stream) = StreamStatus::Closed;
    closeIfUnused();
  }

  StreamStatus status(const Stream& stream) const { return &stream == input_ ? inputStatus_ : outputStatus_; }
  const std::string& errorText() const { return errorText_; }
  int nativeSocket() const { return socket_.is_open() ? socket_.native_handle() : -1; }

  // Returns the bytes read, 0 when there are none now, at the end or while not open, and -1 after
  // an error. A caller tells "none yet" from "end" by the stream's status.
  long read(std::uint8_t* buffer, std::size_t maxLength) {
    if (inputStatus_ == StreamStatus::Error) return -1;
    if (inputStatus_ != StreamStatus::Open) return 0;
    boost::system::error_code ec;
    std::size_t n = socket_.read_some(boost::asio::buffer(buffer, maxLength), ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
      armRead();
      return 0;
    }
    if (ec == boost::asio::error::eof) {
      inputStatus_ = StreamStatus::AtEnd;
      // Posted, not delivered, so that the delegate is not called again from inside its own read.
      post(input_, StreamEvent::EndEncountered);
      return 0;
    }
    if (ec) {
      fail(ec);
      return -1;
    }
    armRead();
    return static_cast<long>(n);
  }

  bool hasBytesAvailable() const {
    if (inputStatus_ != StreamStatus::Open) return false;
    boost::system::error_code ec;
    return socket_.available(ec) > 0 && !ec;
  }

  // May take fewer bytes than offered: if 300 of 1000 fit, it returns 300 and the caller sends the
  // other 700 after the next HasSpaceAvailable. Unlike read, it gives -1 for a stream that is not
  // open.
  long write(const std::uint8_t* buffer, std::size_t length) {
    if (outputStatus_ == StreamStatus::Error) return -1;
    if (outputStatus_ != StreamStatus::Open) return -1;
    if (length == 0) return 0;
    boost::system::error_code ec;
    std::size_t n = socket_.write_some(boost::asio::buffer(buffer, length), ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
      armWrite();
      return 0;
    }
    if (ec) {
      fail(ec);
      return -1;
    }
    armWrite();
    return static_cast<long>(n);
  }

  bool hasSpaceAvailable() const {
    if (outputStatus_ != StreamStatus::Open) return false;
    pollfd p{socket_.native_handle(), POLLOUT, 0};
    // A timeout of 0 makes this a plain query that does not wait.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
  }

 private:
  enum class State { Idle, Connecting, Connected, Failed, Closed };

  StreamStatus& streamStatus(const Stream& stream) { return &stream == input_ ? inputStatus_ : outputStatus_; }

  // The pending steps hold the connection weakly: a pair released while it connects takes its
  // socket and name lookup with it at once, whatever the network still has to answer.
  void connect() {
    state_ = State::Connecting;
    std::weak_ptr<SocketConnection> weak = shared_from_this();
    lookup_ = NameLookup::start(
        host_, port_, [weak](const boost::system::error_code& ec, const NameLookup::Endpoints& endpoints) {
          auto self = weak.lock();
          // The pair may have been closed while the lookup ran; its answer must not revive a
          // closed connection. The same check guards the connect below.
          if (!self || self->state_ != State::Connecting) return;
          self->lookup_.reset();
          if (ec) return self->fail(ec);
          boost::asio::async_connect(self->socket_, endpoints,
                                     [weak](const boost::system::error_code& ec, const tcp::endpoint&) {
                                       auto self = weak.lock();
                                       if (!self || self->state_ != State::Connecting) return;
                                       if (ec) return self->fail(ec);
                                       self->connected();
                                     });
        });
  }

  void connected() {
    state_ = State::Connected;
    // Without this, a read or write with nothing to transfer would block the main run loop instead
    // of giving would_block.
    socket_.non_blocking(true);
    auto self = shared_from_this();  // the delegates below may release both streams
    // Only streams waiting to open change; one closed during the connect stays closed, and one not
    // yet opened is handled by opened().
    if (inputStatus_ == StreamStatus::Opening) inputStatus_ = StreamStatus::Open;
    if (outputStatus_ == StreamStatus::Opening) outputStatus_ = StreamStatus::Open;
    // Each step reads the back pointer and status afresh, because the delegate may close or
    // release a stream during the step before.
    deliver(input_, StreamEvent::OpenCompleted);
    deliver(output_, StreamEvent::OpenCompleted);
    deliver(output_, StreamEvent::HasSpaceAvailable);
    armRead();
  }

  // Only the first error counts, and its text is kept. The statuses change at once, so further
  // reads and writes give -1, while the delegates hear of it on a later turn.
  void fail(const boost::system::error_code& ec) {
    if (state_ == State::Failed || state_ == State::Closed) return;
    state_ = State::Failed;
    errorText_ = ec.message();
    if (inputStatus_ != StreamStatus::Closed && inputStatus_ != StreamStatus::NotOpen)
      inputStatus_ = StreamStatus::Error;
    if (outputStatus_ != StreamStatus::Closed && outputStatus_ != StreamStatus::NotOpen)
      outputStatus_ = StreamStatus::Error;
    post(input_, StreamEvent::ErrorOccurred);
    post(output_, StreamEvent::ErrorOccurred);
  }

  // Bytes-available is reported once and again only after the delegate has read, as the
  // platform's streams do: data left unread does not make events repeat.
  void armRead() {
    // At most one read wait is pending, however often the delegate reads in one event.
    if (readArmed_ || state_ != State::Connected || inputStatus_ != StreamStatus::Open) return;
    readArmed_ = true;
    std::weak_ptr<SocketConnection> weak = shared_from_this();
    socket_.async_wait(tcp::socket::wait_read, [weak](const boost::system::error_code& ec) {
      auto self = weak.lock();
      if (!self) return;
      // Cleared before the delegate is called, so that its read can arm the next wait.
      self->readArmed_ = false;
      if (ec || self->state_ != State::Connected || self->inputStatus_ != StreamStatus::Open) return;
      boost::system::error_code availableError;
      if (self->socket_.available(availableError) > 0) {
        self->deliver(self->input_, StreamEvent::HasBytesAvailable);
        return;
      }
      char probe;
      // Readable with no bytes available means the end, an error or a false alarm. Peeking tells
      // them apart without consuming a byte: 0 is the end, and a byte that has just arrived leads
      // to a new wait, which reports it.
      ssize_t n = ::recv(self->socket_.native_handle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 0) {
        self->inputStatus_ = StreamStatus::AtEnd;
        self->deliver(self->input_, StreamEvent::EndEncountered);
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        self->fail(boost::system::error_code(errno, boost::system::system_category()));
      } else {
        self->armRead();
      }
    });
  }

  // Armed only by a write: an idle socket nearly always has space, so a standing wait would fire
  // over and over.
  void armWrite() {
    if (writeArmed_ || state_ != State::Connected || outputStatus_ != StreamStatus::Open) return;
    writeArmed_ = true;
    std::weak_ptr<SocketConnection> weak = shared_from_this();
    socket_.async_wait(tcp::socket::wait_write, [weak](const boost::system::error_code& ec) {
      auto self = weak.lock();
      if (!self) return;
      self->writeArmed_ = false;
      if (ec || self->state_ != State::Connected || self->outputStatus_ != StreamStatus::Open) return;
      self->deliver(self->output_, StreamEvent::HasSpaceAvailable);
    });
  }

  // Calls the delegate directly. The status is checked here, at the last moment, so a stream
  // closed after an event was posted does not hear it.
  void deliver(Stream* stream, StreamEvent event) {
    if (!stream || !stream->delegate()) return;
    auto status = this->status(*stream);
    if (status == StreamStatus::Closed || status == StreamStatus::NotOpen) return;
    auto keepAlive = shared_from_this();  // the delegate may release both streams
    stream->delegate()->streamHandleEvent(*stream, event);
  }

  void post(Stream* stream, StreamEvent event) {
    if (!stream) return;
    std::weak_ptr<SocketConnection> weak = shared_from_this();
    // The handler remembers which side is meant, not the pointer: a stream that dies before the
    // handler runs has cleared its back pointer, and the event is dropped.
    bool isInput = stream == input_;
    boost::asio::post(RunLoop::main().context(), [weak, isInput, event] {
      auto self = weak.lock();
      if (!self) return;
      self->deliver(isInput ? static_cast<Stream*>(self->input_) : self->output_, event);
    });
  }

  // A side is done when its stream is gone, closed or never opened. With the input closed and the
  // output still open, the socket stays.
  void closeIfUnused() {
    bool inputDone = !input_ || inputStatus_ == StreamStatus::Closed || inputStatus_ == StreamStatus::NotOpen;
    bool outputDone = !output_ || outputStatus_ == StreamStatus::Closed || outputStatus_ == StreamStatus::NotOpen;
    if (!inputDone || !outputDone || state_ == State::Closed) return;
    if (state_ == State::Idle && (input_ || output_)) return;  // not opened yet: nothing to close
    // Set before the socket closes, so that the handlers of the cancelled waits find the state
    // changed and do nothing.
    state_ = State::Closed;
    boost::system::error_code ec;
    lookup_.reset();
    socket_.close(ec);
  }

  std::string host_;
  int port_;
  std::shared_ptr<NameLookup> lookup_;
  mutable tcp::socket socket_;  // const queries ask the native handle
  State state_ = State::Idle;
  InputStream* input_ = nullptr;
  OutputStream* output_ = nullptr;
  StreamStatus inputStatus_ = StreamStatus::NotOpen;
  StreamStatus outputStatus_ = StreamStatus::NotOpen;
  std::string errorText_;
  bool readArmed_ = false;
  bool writeArmed_ = false;
};

Stream::Stream(std::shared_ptr<SocketConnection> connection, bool isInput)
    : connection_(std::move(connection)), isInput_(isInput) {}

Stream::~Stream() { connection_->detach(this); }

void Stream::open() {
  // Works once per stream: after the first call the status is no longer NotOpen, so a closed
  // stream cannot be reopened.
  if (status() == StreamStatus::NotOpen) connection_->opened(*this);
}

void Stream::close() {
  if (status() != StreamStatus::Closed) connection_->closed(*this);
}

StreamStatus Stream::status() const { return connection_->status(*this); }
std::string Stream::errorText() const { return connection_->errorText(); }
int Stream::nativeSocket() const { return connection_->nativeSocket(); }

long InputStream::readMaxLength(std::uint8_t* buffer, std::size_t maxLength) {
  return connection_->read(buffer, maxLength);
}
bool InputStream::hasBytesAvailable() const { return connection_->hasBytesAvailable(); }

long OutputStream::writeMaxLength(const std::uint8_t* buffer, std::size_t length) {
  return connection_->write(buffer, length);
}
bool OutputStream::hasSpaceAvailable() const { return connection_->hasSpaceAvailable(); }

StreamPair getStreamsToHostPort(const std::string& host, int port) {
  auto connection = std::make_shared<SocketConnection>(host, port);
  StreamPair pair{std::shared_ptr<InputStream>(new InputStream(connection, true)),
                  std::shared_ptr<OutputStream>(new OutputStream(connection, false))};
  // The connection gets plain pointers while the streams own it, so there is no ownership cycle;
  // detach() clears them.
  connection->attach(pair.input.get(), pair.output.get());
  return pair;
}

void closeAndRelease(std::shared_ptr<InputStream>& input, std::shared_ptr<OutputStream>& output) {
  for (Stream* stream : {static_cast<Stream*>(input.get()), static_cast<Stream*>(output.get())}) {
    if (!stream) continue;
    // The delegate goes first, so events already posted reach nobody, even if someone else still
    // holds the stream. Null streams are skipped.
    stream->setDelegate(nullptr);
    stream->close();
  }
  input.reset();
  output.reset();
}

void openToHostPort(const std::string& host, int port, StreamDelegate* delegate, std::shared_ptr<InputStream>& input,
                    std::shared_ptr<OutputStream>& output) {
  // An old pair is closed and silenced before the new one takes its place.
  closeAndRelease(input, output);
  auto pair = getStreamsToHostPort(host, port);
  input = pair.input;
  output = pair.output;
  // Delegates are set before opening, since an event without a delegate is dropped and not
  // repeated.
  input->setDelegate(delegate);
  output->setDelegate(delegate);
  input->open();
  output->open();
}

}  // namespace platform
