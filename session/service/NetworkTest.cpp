/*
 * Runs a connection check as a chain of callbacks steered by one phase number. The first profile
 * request takes it from 0 to 2 and yields the host name, the second from 3 to 5, and phases 6 to 9
 * stand for the four ports, which doNext tries one after another. A failure in the HTTP part ends
 * the run, while a failed port is only recorded before the next is tried. The result goes through
 * one method, which stops all activity before telling the delegate. receivedData_ serves both the
 * reply bodies and the port echoes, so each request and each port clears it first.
 */
#include "session/service/NetworkTest.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"
#include "session/service/ProfileRequest.h"
#include "session/wire/SessionHeader.h"

namespace tandor {

namespace text = platform::text;

NetworkTest::NetworkTest(Ports ports) : ports_(ports) {}

NetworkTest::~NetworkTest() { abort(); }

std::string NetworkTest::testHeader(const std::string& deviceId, const std::string& model) {
  return SessionHeader::format(
      "/qmtest", SessionHeader::identityLines({"test", "testmovieprofile", deviceId, "", "", "", "", model}));
}

// A shorter input fails before a byte is compared, and bytes beyond the length are ignored. Byte
// 300, for example, must be 300 - 256 = 44.
bool NetworkTest::matchesPattern(const platform::Data& bytes, std::size_t length) {
  if (bytes.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(i % 256)) return false;
  }
  return true;
}

void NetworkTest::test() {
  // Not abort(), which would also drop the delegate that has to hear of this run.
  abortActivity();
  phase_ = 0;
  reportProgress(0);
  startHTTPConnection(true);
}

void NetworkTest::abort() {
  abortActivity();
  delegate_ = nullptr;
}

void NetworkTest::abortActivity() {
  cancelRequest();
  platform::closeAndRelease(inputStream_, outputStream_);
  stopTimers();
}

void NetworkTest::cancelRequest() {
  if (testConnection_) testConnection_->cancel();
  testConnection_.reset();
}

void NetworkTest::stopTimers() {
  for (auto* timer : {&receiveTimer_, &connectionTimer_, &pingTimer_}) timer->stop();
}

void NetworkTest::reportProgress(double percentage) {
  // The steps can add up to more than 100: the last port starts at 85, its 50 blocks add 15 and
  // its complete echo 3.
  currentPercentage_ = std::min(percentage, 100.0);
  if (delegate_) delegate_->testProgressPercentage(*this, currentPercentage_ / 100.0);
}

void NetworkTest::resultCallbackWithSuccessAndReason(bool success, const std::string& reason) {
  // The test stops here: nothing it started may report again.
  abortActivity();
  success_ = success;
  error_ = reason;
  if (delegate_) delegate_->testCompletedResultReason(*this, success, reason);
}

void NetworkTest::startHTTPConnection(bool requestHost) {
  cancelRequest();
  receivedData_.clear();
  platform::HttpRequest request;
  request.url = ProfileRequest::profileURL(serviceHost(), CommonUtils::getDeviceId(), platform::Device::model(),
                                           platform::Clock::wallSeconds(), requestHost);
  request.timeoutSeconds = kRequestTimeout;
  // The test takes a repeated reply as the sign of a caching proxy, so the client's own cache must
  // not supply one.
  request.bypassCache = true;
  platform::HttpCallbacks callbacks;
  callbacks.onResponse = [this](const platform::HttpResponse&) { connectionDidReceiveResponse(); };
  callbacks.onData = [this](std::string_view bytes) { connectionDidReceiveData(bytes); };
  callbacks.onFinished = [this] { connectionDidFinishLoading(); };
  callbacks.onFailed = [this](const platform::HttpError&) { connectionDidFail(); };
  testConnection_ = platform::HttpClient::shared().start(std::move(request), std::move(callbacks));
  if (!testConnection_) {
    resultCallbackWithSuccessAndReason(false, text::format("Cannot create connection - phase %i", phase_));
  }
}

// Each request adds 10 for its response and 10 for its end, so the two bring the progress to 40,
// where the first port starts. Phase 0 becomes 1 and 3 becomes 4; a second response within one
// request ends the run.
void NetworkTest::connectionDidReceiveResponse() {
  reportProgress(currentPercentage_ + 10);
  if (phase_ != 0 && phase_ != 3) {
    resultCallbackWithSuccessAndReason(false,
                                       text::format("unexpected state when response received - phase %i", phase_));
    return;
  }
  ++phase_;
  receivedData_.clear();
}

// Only the first piece of a body moves the phase, from 1 to 2 or from 4 to 5; later pieces are
// just appended. A reply without a body stays at 1 or 4 and is rejected when the request finishes.
void NetworkTest::connectionDidReceiveData(std::string_view bytes) {
  if (phase_ == 1 || phase_ == 4) {
    ++phase_;
  } else if (phase_ != 2 && phase_ != 5) {
    resultCallbackWithSuccessAndReason(false, text::format("unexpected state when data received - phase %i", phase_));
    return;
  }
  if (receivedData_.size() + bytes.size() > ProfileRequest::kMaxReplyBytes) {
    receivedData_.clear();
    resultCallbackWithSuccessAndReason(false, text::format("Reply too large - phase %i", phase_));
    return;
  }
  receivedData_.insert(receivedData_.end(), bytes.begin(), bytes.end());
}

void NetworkTest::connectionDidFail() {
  testConnection_.reset();
  receivedData_.clear();
  resultCallbackWithSuccessAndReason(false, text::format("Connection failed - phase %i", phase_));
}

std::optional<NetworkTest::ProfileReply> NetworkTest::readProfileReply(std::string_view body) {
  auto reply = platform::Value::fromJSON(body);
  if (!reply || !reply->isDictionary()) return std::nullopt;
  const auto& profile = reply->dictionary();
  auto textOf = [&profile](const char* key) -> std::optional<std::string> {
    auto it = profile.find(key);
    if (it == profile.end()) return std::nullopt;
    return it->second.stringValue().value_or(it->second.toJSON());
  };
  return ProfileReply{textOf("r"), textOf("h")};
}

void NetworkTest::connectionDidFinishLoading() {
  testConnection_.reset();
  reportProgress(currentPercentage_ + 10);
  if (phase_ != 2 && phase_ != 5) {
    resultCallbackWithSuccessAndReason(false, text::format("Unexpected phase after connection completed - %i", phase_));
    return;
  }
  auto reply =
      readProfileReply(std::string_view(reinterpret_cast<const char*>(receivedData_.data()), receivedData_.size()));
  if (!reply) {
    resultCallbackWithSuccessAndReason(false, "Corrupted json data returned");
    return;
  }
  const auto& r = reply->r;
  if (!r) {
    resultCallbackWithSuccessAndReason(false, text::format("invalid data from string - phase %i", phase_));
    return;
  }
  if (phase_ == 2) {
    const auto& host = reply->host;
    if (!host) {
      resultCallbackWithSuccessAndReason(false, text::format("No host string returned - phase %i", phase_));
      return;
    }
    hostName_ = *host;
    firstString_ = *r;
    // Set before the request starts, because the response handler accepts 3 but not 2.
    phase_ = 3;
    startHTTPConnection(false);
    return;
  }
  if (*r == firstString_) {
    // The second request never reached the service: something on the way answered from a cache.
    resultCallbackWithSuccessAndReason(false, "Caching proxy detected - " + *r);
    return;
  }
  doNext();
}

void NetworkTest::lowLevelConnection() {
  // The pattern starts again at 0 for each port, as readData compares the echo from its very first
  // byte.
  patternCounter_ = 0;
  pingCounter_ = 0;
  receivedData_.clear();
  static constexpr double kStartingProgress[] = {40, 55, 70, 85};
  reportProgress(kStartingProgress[portIndex()]);
  auto streams = platform::getStreamsToHostPort(hostName_, ports_[portIndex()]);
  inputStream_ = streams.input;
  outputStream_ = streams.output;
  inputStream_->setDelegate(this);
  outputStream_->setDelegate(this);
  inputStream_->open();
  outputStream_->open();
  connectionTimer_.start(kConnectionTimeout, false, [this] { connectionTimeout(); });
  pingTimer_.start(kPingInterval, true, [this] { handlePingTimer(); });
  std::string header = testHeader(CommonUtils::getDeviceId(), platform::Device::model());
  // Replaces whatever the previous port left unsent; the pattern blocks are appended behind this
  // header.
  outputData_.assign(header.begin(), header.end());
}

void NetworkTest::streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) {
  switch (event) {
    case platform::StreamEvent::OpenCompleted: {
      // The first of the two streams to open ends the wait, and handlePingTimer takes the stopped
      // timer as its sign to begin sending.
      connectionTimer_.stop();
      int on = 1;
      if (int socket = stream.nativeSocket(); socket >= 0) setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      reportProgress(currentPercentage_ + 1);
      break;
    }
    case platform::StreamEvent::HasBytesAvailable: readData(); break;
    case platform::StreamEvent::HasSpaceAvailable: writeData(); break;
    case platform::StreamEvent::ErrorOccurred:
      markPortFailed("error occurred");
      doNext();
      break;
    case platform::StreamEvent::EndEncountered:
      markPortFailed("connection ended");
      doNext();
      break;
  }
}

void NetworkTest::writeData() {
  while (outputStream_ && !outputData_.empty() && outputStream_->hasSpaceAvailable()) {
    long written = outputStream_->writeMaxLength(outputData_.data(), outputData_.size());
    // What is left stays queued for the next space event or ping tick. A failed write does not
    // fail the port here; that is left to the stream events and the timers.
    if (written <= 0) return;
    outputData_.erase(outputData_.begin(), outputData_.begin() + written);
  }
}

void NetworkTest::handlePingTimer() {
  if (connectionTimer_.isActive()) return;  // the port has not opened yet
  // The counter is one byte wide and wraps from 255 to 0, which gives n mod 256 over the whole
  // pattern. As 1024 is 4 times 256, each block starts at 0 again.
  for (std::size_t i = 0; i < kBlockSize; ++i) outputData_.push_back(patternCounter_++);
  writeData();
  ++pingCounter_;
  reportProgress(currentPercentage_ + 0.3);
  if (pingCounter_ >= kBlockCount) {
    pingTimer_.stop();
    // Sending 50 blocks takes about 25 s, and the 30 s allowed for the rest of the echo start only
    // once the last block is queued.
    receiveTimer_.start(kReceiveTimeout, false, [this] { receiveTimeout(); });
  }
}

void NetworkTest::readData() {
  // Only the pattern's length is read: an echo that goes on beyond it is not waited for.
  std::uint8_t buffer[kBlockSize];
  while (inputStream_ && receivedData_.size() < kPatternLength && inputStream_->hasBytesAvailable()) {
    // With 51,000 bytes received only 200 more are asked for, so the total ends at exactly 51,200.
    std::size_t wanted = std::min(sizeof buffer, kPatternLength - receivedData_.size());
    long count = inputStream_->readMaxLength(buffer, wanted);
    if (count <= 0) break;
    receivedData_.insert(receivedData_.end(), buffer, buffer + count);
  }
  if (receivedData_.size() < kPatternLength) return;
  receiveTimer_.stop();
  bool intact = matchesPattern(receivedData_, kPatternLength);
  // Recorded before doNext, which raises phase_ and with it the index of the port.
  portOkay_[portIndex()] = intact;
  if (!intact) portFailReason_[portIndex()] = "Received pattern corrupted";
  reportProgress(currentPercentage_ + 3);
  doNext();
}

void NetworkTest::connectionTimeout() {
  markPortFailed("connection timeout");
  doNext();
}

void NetworkTest::receiveTimeout() {
  markPortFailed("Receive timeout");
  receiveTimer_.stop();
  doNext();
}

void NetworkTest::markPortFailed(const std::string& reason) {
  // Outside phases 6 to 9 portIndex() would point beyond the four entries.
  if (phase_ < kFirstPortPhase || phase_ > kLastPortPhase) return;
  portOkay_[portIndex()] = false;
  portFailReason_[portIndex()] = reason;
}

// Called after the second profile reply and after each port's outcome. From phase 5 it moves to 6
// and opens the first port, from 8 to 9 and opens the last, and from 9 to 10, where one working
// port is enough for success. The old port's timers stop first, so that its time-out is not
// charged to the next port.
void NetworkTest::doNext() {
  stopTimers();
  platform::closeAndRelease(inputStream_, outputStream_);
  int previous = phase_++;
  if (previous != kLastPortPhase) {
    lowLevelConnection();
    return;
  }
  if (std::any_of(portOkay_.begin(), portOkay_.end(), [](bool okay) { return okay; })) {
    resultCallbackWithSuccessAndReason(true, "Completed");
  } else {
    resultCallbackWithSuccessAndReason(false, "Cannot connect with any ports.");
  }
}

// The label names the four default ports by position, even when the constructor was given other
// numbers.
void NetworkTest::report() const {
  auto yesNo = [](bool value) { return value ? "YES" : "NO"; };
  std::string label = "id=" + CommonUtils::getDeviceId() + "&&success=" + yesNo(success_) + "&reason=" + error_ +
                      "&port80=" + yesNo(portOkay_[0]) + "&port80reason=" + portFailReason_[0] +
                      "&port8081=" + yesNo(portOkay_[1]) + "&port8081reason=" + portFailReason_[1] +
                      "&port443=" + yesNo(portOkay_[2]) + "&port443reason=" + portFailReason_[2] +
                      "&port40124=" + yesNo(portOkay_[3]) + "&port40124reason=" + portFailReason_[3];
  CommonUtils::analyticsTrackEventActionEventLabelEventValue("", "diagnosticresult", label, platform::Value(1));
}

}  // namespace tandor
