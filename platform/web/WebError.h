#pragma once
// Why a load failed, with the platform's codes.
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kWebErrorUnknown = -1;
inline constexpr int kWebErrorCancelled = -999;
inline constexpr int kWebErrorTimedOut = -1001;
inline constexpr int kWebErrorCannotFindHost = -1003;
inline constexpr int kWebErrorCannotConnectToHost = -1004;
inline constexpr int kWebErrorNetworkConnectionLost = -1005;
inline constexpr int kWebErrorNotConnectedToInternet = -1009;
inline constexpr int kWebErrorServerCertificateUntrusted = -1202;
inline constexpr int kWebErrorCannotShowURL = 101;
inline constexpr int kWebErrorFrameLoadInterrupted = 102;

struct WebError {
  int code = kWebErrorUnknown;
  std::string description;
  std::string failingURL;
};

// The error for one of the platform's codes, with its usual description.
WebError webError(int code, std::string failingURL);
// The error for the engine's net error name ("net::ERR_NAME_NOT_RESOLVED"); names without a
// code of their own keep kWebErrorUnknown, with a sentence that ends in the name in brackets.
WebError webErrorForNetError(std::string_view errorText, std::string failingURL);
// The error of a load cut short because the engine's process ended.
WebError engineStoppedError(std::string failingURL);

}  // namespace platform
