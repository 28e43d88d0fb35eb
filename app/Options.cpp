#include "app/Options.h"

#include <cstdlib>

#include "platform/audio/AudioSinks.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"

namespace tandor {

std::filesystem::path defaultHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tandor";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "tandor";
}

std::string usageText() {
  return "usage: tandor [options] [URL ...]\n"
         "  --home DIR           application home folder (default $XDG_DATA_HOME/tandor or ~/.local/share/tandor)\n"
         "  --service HOST[:PORT] host of the product's web service (default " +
         std::string(kDefaultServiceHost) +
         ")\n"
         "  --idiom phone|pad    device idiom (default pad)\n"
         "  --model TEXT         hardware model string\n"
         "  --for SECONDS        run this long, then quit cleanly\n"
         "  --audio null|wav:FILE|pulse  where sound goes (default null: played silently in real time)\n"
         "  --snapshot FILE      write the remote session's last picture to FILE (JPEG) at the end\n"
         "  --screenshot FILE    write the whole screen to FILE (PNG) at the end\n"
         "  --window             show the screen in a window that takes mouse and keys\n"
         "  -Key value           user-defaults value for this run only\n"
         "  --help               this text\n";
}

OptionsResult parseOptions(std::vector<std::string> args) {
  Options options;
  options.home = defaultHome();
  options.service = kDefaultServiceHost;

  auto needsValue = [&](size_t i) { return i + 1 < args.size(); };
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto missing = [&] { return OptionsResult{std::nullopt, "option " + a + " needs a value"}; };
    if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--home") {
      if (!needsValue(i)) return missing();
      options.home = args[++i];
    } else if (a == "--service") {
      if (!needsValue(i)) return missing();
      options.service = args[++i];
    } else if (a == "--idiom") {
      if (!needsValue(i)) return missing();
      const std::string& v = args[++i];
      if (v == "phone") options.idiom = platform::UserInterfaceIdiom::Phone;
      else if (v == "pad") options.idiom = platform::UserInterfaceIdiom::Pad;
      else return {std::nullopt, "--idiom takes phone or pad, not " + v};
    } else if (a == "--model") {
      if (!needsValue(i)) return missing();
      options.model = args[++i];
    } else if (a == "--for") {
      if (!needsValue(i)) return missing();
      double seconds = platform::text::doubleValue(args[++i]);
      if (seconds <= 0) return {std::nullopt, "--for takes a positive number of seconds"};
      options.runForSeconds = seconds;
    } else if (a == "--audio") {
      if (!needsValue(i)) return missing();
      options.audio = args[++i];
      if (!platform::isAudioSinkChoice(options.audio)) {
        return {std::nullopt, "--audio takes null, wav:FILE or pulse, not " + options.audio};
      }
    } else if (a == "--snapshot") {
      if (!needsValue(i)) return missing();
      options.snapshot = args[++i];
    } else if (a == "--screenshot") {
      if (!needsValue(i)) return missing();
      options.screenshot = args[++i];
    } else if (a == "--window") {
      options.window = true;
    } else if (platform::text::startsWith(a, "--")) {
      return {std::nullopt, "unknown option " + a};
    } else {
      rest.push_back(a);
    }
  }
  options.argumentDefaults = platform::UserDefaults::takeArgumentPairs(rest);
  for (const auto& r : rest) {
    if (!r.empty() && r[0] == '-') return {std::nullopt, "defaults argument " + r + " needs a value"};
  }
  options.urls = std::move(rest);
  return {std::move(options), {}};
}

}  // namespace tandor
