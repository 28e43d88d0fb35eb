/*
 * Turns the program's arguments into an Options value, or into one line of text saying why they
 * cannot be used. parseOptions walks the words once, handing the values that have a strict form to
 * small parsers, which answer nullopt or false instead of throwing; the first bad word ends the
 * parsing. Words it does not know as options are gathered apart, for user-defaults pairs and then
 * for addresses. The checks that touch the disk, homeFolderProblem and outputFileTarget, are not
 * part of parsing: parseOptions stores those paths as given, and a caller has to run the checks
 * before relying on them.
 */
#include "app/Options.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/audio/AudioSinks.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"

namespace tandor {

// An empty variable counts as unset. With neither variable usable the home is
// ./.local/share/tandor, which depends on the folder the program was started from.
std::filesystem::path defaultHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tandor";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "tandor";
}

// The default host is put in from its constant, but the limits 1 and 100 of --slowdown are plain
// text here and in parseOptions' message, so a change of kMaxSlowdown has to be carried to both.
std::string usageText() {
  return "usage: tandor [options] [URL ...]\n"
         "  --home DIR           application home folder (default $XDG_DATA_HOME/tandor or ~/.local/share/tandor)\n"
         "  --service HOST[:PORT] host of the product's web service (default " +
         std::string(kDefaultServiceHost) +
         ")\n"
         "  --box-host URL       base address of the Box service (its API, uploads and sign-in)\n"
         "  --google-host URL    base address of the Google Docs service (its feeds and sign-in)\n"
         "  --dropbox-host URL   base address of the Dropbox service (its API, file content and connect page)\n"
         "  --idiom phone|pad    device idiom (default pad)\n"
         "  --model TEXT         hardware model string\n"
         "  --for SECONDS        run this long, then quit cleanly\n"
         "  --audio null|wav:FILE|pulse  where sound goes (default null: played silently in real time)\n"
         "  --snapshot FILE      write the remote session's last picture to FILE (JPEG) at the end\n"
         "  --screenshot FILE    write the whole screen to FILE (PNG) at the end\n"
         "  --window             show the screen in a window that takes mouse and keys\n"
         "  --slowdown N         wait N times longer for the product's services (a session's profile,\n"
         "                       a page's opening) before giving up (1 to 100, default 1): for a run\n"
         "                       under a tool that slows the program several times over\n"
         "  -Key value           user-defaults value for this run only\n"
         "  --help               this text\n"
         "Each URL is opened as another application would hand it over: a URL under the product's\n"
         "schemes (vantor:, vantorpub:, dorvel:, orinoq:, ...) loads the web address behind it in the\n"
         "active tab, the flash schemes (vantorflash:, vantoreduflash:, orinoqflash:) through a remote\n"
         "session; an http: or https: address opens in the active tab as one typed into the address\n"
         "bar; a file: URL naming a regular file goes to the file manager's Documents. Without --for the\n"
         "program runs until it is interrupted (SIGINT, SIGTERM, SIGHUP or SIGQUIT); it then ends the\n"
         "session, saves what it keeps and stops.\n"
         "Exit status: 0 done; 1 the --snapshot picture could not be written; 2 bad options, or a home\n"
         "folder, snapshot or screenshot path that cannot be used; 3 saved state was not saved (a file\n"
         "named above could not be saved, or could not be read and was left as it was). A second program\n"
         "on a home in use hands its addresses to the running one.\n";
}

// The whole text has to be the number: from_chars skips no leading blanks and takes no plus sign,
// and stopping short of the end refuses "5s". "1e3" gives 1000.
std::optional<double> runSecondsFrom(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, seconds);
  // from_chars reads "nan" and "inf" as numbers. A NaN would slip through the range test below,
  // since both of its comparisons are false for it, so it has to be stopped here.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(seconds)) return std::nullopt;
  if (seconds < kMinRunSeconds || seconds > kMaxRunSeconds) return std::nullopt;
  return seconds;
}

// "2.5" is refused because the parsing stops at the point, before the end; empty text and a number
// too large for an int are refused through the error code.
std::optional<int> slowdownFrom(const std::string& text) {
  int factor = 0;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, factor);
  if (result.ec != std::errc() || result.ptr != end || factor < 1 || factor > kMaxSlowdown) return std::nullopt;
  return factor;
}

// Splits the text into host and port, then checks each. Only the characters of the host are looked
// at, not whether they form a proper address or whether the name resolves.
bool isHostAndPort(const std::string& text) {
  std::string_view host = text;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    // An IPv6 address in brackets.
    auto close = host.find(']');
    // At least two characters must stand between the brackets: in "[::]" the closing one is at
    // index 3, in "[:]" at index 2, which is refused.
    if (close == std::string_view::npos || close < 3) return false;
    for (char c : host.substr(1, close - 1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    port = after.empty() ? after : after.substr(1);
    // A colon with nothing behind it is refused here, so that further down an empty port can only
    // mean that no port was given.
    if (!after.empty() && port.empty()) return false;
  } else {
    // The split is at the first colon, so an IPv6 address without brackets fails: "::1" leaves an
    // empty host, and "fe80::1" leaves ":1" as the port, which is no number.
    auto colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (port.empty()) return false;
    }
    if (host.empty()) return false;
    for (char c : host) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    }
  }
  if (port.empty()) return true;
  unsigned number = 0;
  auto result = std::from_chars(port.data(), port.data() + port.size(), number);
  // Trailing text such as "80/x" stops the parsing before the end, and 65536 fails the range. A
  // number too large for the type is caught by the error code.
  return result.ec == std::errc() && result.ptr == port.data() + port.size() && number >= 1 && number <= 65535;
}

// Not a mere query: a missing home is made along the way, and the tests after it judge what is
// then on the disk.
std::string homeFolderProblem(const std::filesystem::path& home) {
  if (home.empty()) return "--home needs a folder";
  std::error_code error;
  // A home the program makes is the person's alone.
  platform::createPrivateFolders(home);
  if (!std::filesystem::is_directory(home, error)) return "the home " + home.string() + " is not a folder";
  // Making a file in a folder takes both the right to write it and the right to search it.
  if (::access(home.c_str(), W_OK | X_OK) != 0) return "the home folder " + home.string() + " cannot be written";
  return {};
}

std::optional<std::filesystem::path> outputFileTarget(const std::filesystem::path& path, const std::string& what,
                                                      std::string& error) {
  // Links are followed one by one, so that a link to a file not made yet leads to that file.
  constexpr int kMaxLinks = 40;
  std::error_code code;
  std::filesystem::path target = path;
  // symlink_status looks at the link itself, where status would look through it. Forty links are
  // followed; a forty-first, as in a link that points to itself, ends in the error instead of an
  // endless loop.
  for (int links = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(target, code)); ++links) {
    auto next = std::filesystem::read_symlink(target, code);
    if (code || links == kMaxLinks) {
      error = "the " + what + " path " + path.string() + " cannot be resolved";
      return std::nullopt;
    }
    // A relative link counts from the folder that holds it: /out/a.png pointing to b/c.png leads
    // to /out/b/c.png.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  auto status = std::filesystem::status(target, code);
  // A target that does not exist yet passes, as the file is still to be made.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = "the " + what + " path " + path.string() + " exists and is not a regular file";
    return std::nullopt;
  }
  // The file is written beside itself and renamed over: its folder must take new files.
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (!std::filesystem::is_directory(folder, code)) {
    error = "the " + what + " path " + path.string() + " is in no existing folder";
    return std::nullopt;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "the folder of the " + what + " path " + path.string() + " cannot be written";
    return std::nullopt;
  }
  // The resolved path is handed back, not the given one, so that renaming over it replaces the
  // file and leaves the link in place.
  return target;
}

OptionsResult parseOptions(std::vector<std::string> args) {
  Options options;
  options.home = defaultHome();
  options.service = kDefaultServiceHost;

  // True when a word follows the option. Whatever that word is, it is taken as the value: "--home
  // --window" makes "--window" the home.
  auto needsValue = [&](size_t i) { return i + 1 < args.size(); };
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto missing = [&] { return OptionsResult{std::nullopt, "option " + a + " needs a value"}; };
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the line still gives an error instead
      // of the help.
      options.help = true;
    } else if (a == "--home") {
      if (!needsValue(i)) return missing();
      options.home = args[++i];
    } else if (a == "--service") {
      if (!needsValue(i)) return missing();
      options.service = args[++i];
      if (!isHostAndPort(options.service)) {
        return {std::nullopt, "--service takes HOST or HOST:PORT, not '" + options.service + "'"};
      }
    } else if (a == "--box-host") {
      if (!needsValue(i)) return missing();
      options.boxHost = args[++i];
    } else if (a == "--google-host") {
      if (!needsValue(i)) return missing();
      options.googleHost = args[++i];
    } else if (a == "--dropbox-host") {
      if (!needsValue(i)) return missing();
      options.dropboxHost = args[++i];
    } else if (a == "--idiom") {
      if (!needsValue(i)) return missing();
      const std::string& v = args[++i];
      if (v == "phone")
        options.idiom = platform::UserInterfaceIdiom::Phone;
      else if (v == "pad")
        options.idiom = platform::UserInterfaceIdiom::Pad;
      else
        return {std::nullopt, "--idiom takes phone or pad, not " + v};
    } else if (a == "--model") {
      if (!needsValue(i)) return missing();
      options.model = args[++i];
    } else if (a == "--for") {
      if (!needsValue(i)) return missing();
      options.runForSeconds = runSecondsFrom(args[++i]);
      if (!options.runForSeconds) return {std::nullopt, "--for takes a number of seconds from 0.001 to 1000000000"};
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
    } else if (a == "--slowdown") {
      if (!needsValue(i)) return missing();
      auto factor = slowdownFrom(args[++i]);
      if (!factor) return {std::nullopt, "--slowdown takes a whole number from 1 to 100"};
      options.slowdown = *factor;
    } else if (platform::text::startsWith(a, "--")) {
      return {std::nullopt, "unknown option " + a};
    } else {
      rest.push_back(a);
    }
  }
  // Pairs are formed after the options have been picked out, so "-Key --window value" pairs -Key
  // with value. A default's value therefore cannot begin with two dashes.
  options.argumentDefaults = platform::UserDefaults::takeArgumentPairs(rest);
  for (const auto& r : rest) {
    // A word still beginning with a dash once the pairs are taken out is refused, so that it is
    // not opened as an address.
    if (!r.empty() && r[0] == '-') return {std::nullopt, "defaults argument " + r + " needs a value"};
  }
  options.urls = std::move(rest);
  return {std::move(options), {}};
}

}  // namespace tandor
