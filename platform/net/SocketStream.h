#pragma once
// A connected pair of socket streams to a host and port, on the main run loop (Boost.Asio TCP).
// The delegate hears the platform's stream events; reads and writes never block and answer a
// count, 0 (nothing now / the end) or -1 (an error). Opening both streams connects the socket;
// the native socket closes when both streams are closed (or released).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class StreamEvent { OpenCompleted, HasBytesAvailable, HasSpaceAvailable, ErrorOccurred, EndEncountered };
enum class StreamStatus { NotOpen, Opening, Open, AtEnd, Closed, Error };

class Stream;

class StreamDelegate {
 public:
  virtual ~StreamDelegate() = default;
  virtual void streamHandleEvent(Stream& stream, StreamEvent event) = 0;
};

class SocketConnection;
struct StreamPair;
StreamPair getStreamsToHostPort(const std::string& host, int port);

class Stream {
 public:
  virtual ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Not owned: the delegate clears itself (setDelegate(nullptr)) or closes the stream before it dies.
  void setDelegate(StreamDelegate* delegate) { delegate_ = delegate; }
  StreamDelegate* delegate() const { return delegate_; }
  void open();
  void close();
  StreamStatus status() const;
  // The error's text when status() is Error.
  std::string errorText() const;
  // The native socket, or -1 before the connection exists.
  int nativeSocket() const;

 protected:
  Stream(std::shared_ptr<SocketConnection> connection, bool isInput);
  std::shared_ptr<SocketConnection> connection_;

 private:
  friend class SocketConnection;
  StreamDelegate* delegate_ = nullptr;
  bool isInput_;
};

class InputStream : public Stream {
 public:
  long readMaxLength(std::uint8_t* buffer, std::size_t maxLength);
  bool hasBytesAvailable() const;

 private:
  friend class SocketConnection;
  friend StreamPair getStreamsToHostPort(const std::string& host, int port);
  using Stream::Stream;
};

class OutputStream : public Stream {
 public:
  long writeMaxLength(const std::uint8_t* buffer, std::size_t length);
  bool hasSpaceAvailable() const;

 private:
  friend class SocketConnection;
  friend StreamPair getStreamsToHostPort(const std::string& host, int port);
  using Stream::Stream;
};

struct StreamPair {
  std::shared_ptr<InputStream> input;
  std::shared_ptr<OutputStream> output;
};

// Creates a stream pair to host:port; nothing happens on the network until both are opened.
StreamPair getStreamsToHostPort(const std::string& host, int port);

// Replaces `input` and `output` (closed and released first) by an opened pair to host:port
// whose events go to `delegate`.
void openToHostPort(const std::string& host, int port, StreamDelegate* delegate, std::shared_ptr<InputStream>& input,
                    std::shared_ptr<OutputStream>& output);

// Clears both streams' delegates, closes them and releases them; either may be null.
void closeAndRelease(std::shared_ptr<InputStream>& input, std::shared_ptr<OutputStream>& output);

}  // namespace platform
