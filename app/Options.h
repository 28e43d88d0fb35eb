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
  // Base addresses ("http://HOST:PORT") of the cloud services, in place of the real ones.
  std::optional<std::string> boxHost;
  std::optional<std::string> googleHost;
  std::optional<std::string> dropboxHost;
  platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Pad;
  std::string model;
  std::optional<double> runForSeconds;
  std::string audio = "null";                       // where sound goes: "null", "wav:FILE" or "pulse"
  std::optional<std::filesystem::path> snapshot;    // the session's last picture, written at the end
  std::optional<std::filesystem::path> screenshot;  // the whole screen as a PNG, written at the end
  bool window = false;                              // show the screen in a desktop window
  // The program's own limits on waiting for its services last this many times longer.
  int slowdown = 1;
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

// The run time of --for: a plain number of seconds from kMinRunSeconds to kMaxRunSeconds;
// nullopt for anything else (so that no value turns into "quit at once" or "never").
inline constexpr double kMinRunSeconds = 0.001;
inline constexpr double kMaxRunSeconds = 1e9;
std::optional<double> runSecondsFrom(const std::string& text);

// The factor of --slowdown: a whole number from 1 to kMaxSlowdown; nullopt for anything else.
inline constexpr int kMaxSlowdown = 100;
std::optional<int> slowdownFrom(const std::string& text);

// Why `home` cannot serve as the application's home folder (made when missing); empty when it can.
std::string homeFolderProblem(const std::filesystem::path& home);

// Where an output file (`what`: "snapshot", "screenshot") is written: a symbolic link is
// followed to its target. nullopt, with `error` set, when the target exists and is not a
// regular file, or its folder is missing or cannot be written.
std::optional<std::filesystem::path> outputFileTarget(const std::filesystem::path& path, const std::string& what,
                                                      std::string& error);

// Whether `text` is a host name or address with an optional port (1 to 65535), and nothing
// else: no blanks, path, query or user.
bool isHostAndPort(const std::string& text);

// The program's exit statuses.
inline constexpr int kExitOK = 0;
inline constexpr int kExitSnapshotNotWritten = 1;
inline constexpr int kExitScreenshotNotWritten = 1;
inline constexpr int kExitUsage = 2;
// Saved state was not saved: a file named on standard error could not be saved (a full disk, a
// read-only folder), or could not be read and was left as it was for the whole run.
inline constexpr int kExitStateNotSaved = 3;

// The default host of the product's web service, used when --service is not given.
inline constexpr const char* kDefaultServiceHost = "127.0.0.1:8085";

}  // namespace tandor
