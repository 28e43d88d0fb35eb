#pragma once
// The program's command line: tandor [options] [URL ...]
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Device.h"

namespace tandor {

struct Options {
  std::filesystem::path home;
  std::string service;  // HOST[:PORT] of the product's web service
  platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Pad;
  std::string model;
  std::optional<double> runForSeconds;
  std::string audio = "null";  // where sound goes: "null", "wav:FILE" or "pulse"
  std::optional<std::filesystem::path> snapshot;  // the session's last picture, written at the end
  std::optional<std::filesystem::path> screenshot;  // the whole screen as a PNG, written at the end
  bool window = false;  // show the screen in a desktop window
  platform::Dictionary argumentDefaults;  // "-Key value" pairs
  std::vector<std::string> urls;
  bool help = false;
};

struct OptionsResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

OptionsResult parseOptions(std::vector<std::string> args);
std::string usageText();
std::filesystem::path defaultHome();

// The default host of the product's web service, used when --service is not given.
inline constexpr const char* kDefaultServiceHost = "127.0.0.1:8085";

}  // namespace tandor
