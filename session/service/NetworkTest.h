#pragma once
// The connectivity diagnostic. It asks the product's web service for a session profile twice
// (with and without a rendering host) to see that the service answers and that no caching proxy
// answers instead, then tries the rendering server's four session ports: on each it sends a test
// header and 51,200 pattern bytes in 50 blocks every 0.5 s, and checks the server's echo.
// Progress and the result go to a TestConnectionDelegate. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/net/SocketStream.h"
#include "session/service/TestConnectionDelegate.h"

namespace tandor {

class NetworkTest : public platform::StreamDelegate {
 public:
  using Ports = std::array<int, 4>;
  static constexpr Ports kSessionPorts = {80, 8081, 443, 40124};
  static constexpr std::size_t kBlockSize = 1024;
  static constexpr int kBlockCount = 50;
  static constexpr std::size_t kPatternLength = kBlockSize * kBlockCount;  // 51,200
  static constexpr double kRequestTimeout = 30.0;
  static constexpr double kConnectionTimeout = 30.0;
  static constexpr double kPingInterval = 0.5;
  static constexpr double kReceiveTimeout = 30.0;

  // `ports` stand for 80, 8081, 443 and 40124, in that order (tests use free loopback ports).
  explicit NetworkTest(Ports ports = kSessionPorts);
  ~NetworkTest() override;
  NetworkTest(const NetworkTest&) = delete;
  NetworkTest& operator=(const NetworkTest&) = delete;

  void setDelegate(TestConnectionDelegate* delegate) { delegate_ = delegate; }
  // Starts a run: phase 0, progress 0, the first profile request.
  void test();
  // Stops whatever runs: the request, the port's streams and the timers; the delegate is dropped.
  void abort();
  // Sends the result as the analytics event "diagnosticresult".
  void report() const;

  // "GET /qmtest", the session header's lines up to "dt:" with test values, an empty line.
  static std::string testHeader(const std::string& deviceId, const std::string& model);
  // The fields of the service's profile reply that the test reads: "r" (a text that differs on
  // every answer of the service itself) and "h" (the rendering host). A field holding another
  // kind of value is read as its JSON text. nullopt when the reply is not a JSON object.
  struct ProfileReply {
    std::optional<std::string> r;
    std::optional<std::string> host;
  };
  static std::optional<ProfileReply> readProfileReply(std::string_view body);
  // Byte n of the pattern is n mod 256.
  static bool matchesPattern(const platform::Data& bytes, std::size_t length);

  int phase() const { return phase_; }
  double currentPercentage() const { return currentPercentage_; }
  const std::string& hostName() const { return hostName_; }
  bool port80Okay() const { return portOkay_[0]; }
  bool port8081Okay() const { return portOkay_[1]; }
  bool port443Okay() const { return portOkay_[2]; }
  bool port40124Okay() const { return portOkay_[3]; }
  const std::string& port80failReason() const { return portFailReason_[0]; }
  const std::string& port8081failReason() const { return portFailReason_[1]; }
  const std::string& port443failReason() const { return portFailReason_[2]; }
  const std::string& port40124failReason() const { return portFailReason_[3]; }
  bool success() const { return success_; }
  const std::string& error() const { return error_; }

  void streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) override;

 private:
  static constexpr int kFirstPortPhase = 6;
  static constexpr int kLastPortPhase = 9;
  static constexpr int kFinishedPhase = 10;

  void startHTTPConnection(bool requestHost);
  void connectionDidReceiveResponse();
  void connectionDidReceiveData(std::string_view bytes);
  void connectionDidFail();
  void connectionDidFinishLoading();
  void reportProgress(double percentage);
  void resultCallbackWithSuccessAndReason(bool success, const std::string& reason);
  void lowLevelConnection();
  void doNext();
  void readData();
  void writeData();
  void handlePingTimer();
  void connectionTimeout();
  void receiveTimeout();
  void markPortFailed(const std::string& reason);
  int portIndex() const { return phase_ - kFirstPortPhase; }
  void abortActivity();
  void stopTimers();
  void cancelRequest();

  Ports ports_;
  TestConnectionDelegate* delegate_ = nullptr;
  int phase_ = 0;
  double currentPercentage_ = 0;
  int pingCounter_ = 0;
  std::uint8_t patternCounter_ = 0;
  std::shared_ptr<platform::HttpTask> testConnection_;
  platform::Data receivedData_;
  std::string firstString_;
  std::string hostName_;
  std::shared_ptr<platform::InputStream> inputStream_;
  std::shared_ptr<platform::OutputStream> outputStream_;
  platform::Data outputData_;
  platform::TimerHandle connectionTimer_;
  platform::TimerHandle pingTimer_;
  platform::TimerHandle receiveTimer_;
  std::array<bool, 4> portOkay_{};
  std::array<std::string, 4> portFailReason_{};
  bool success_ = false;
  std::string error_;
};

}  // namespace tandor
