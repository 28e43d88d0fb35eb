/*
 * Turns one text command into a ServerCommand by walking a constant table from the top and
 * stopping at the first row that fits. The row supplies the kind and who acts on it, and what
 * follows the name becomes the text. For three kinds that text is then split at semicolons into a
 * relay, a cookie or a page. No state is kept between calls; the table's order decides both which
 * row wins and the row number reported.
 */
#include "session/wire/ServerCommand.h"

#include <vector>

#include "platform/foundation/Text.h"

namespace tandor {
namespace {

namespace text = platform::text;

enum class Match { Exact, Prefix };
enum class Reader { Connection, Browser };

struct Row {
  const char* name;
  Match match;
  ServerCommandKind kind;
  Reader reader;
};

// In the order in which a command is tested.
constexpr Row rows[] = {
    {"ve", Match::Exact, ServerCommandKind::StopVideo, Reader::Connection},
    {"xr", Match::Prefix, ServerCommandKind::OpenRelay, Reader::Connection},
    {"xt", Match::Prefix, ServerCommandKind::CloseRelay, Reader::Connection},
    {"fn", Match::Exact, ServerCommandKind::UploadDocument, Reader::Connection},
    {"sk", Match::Exact, ServerCommandKind::ShowKeyboard, Reader::Connection},
    {"hk", Match::Exact, ServerCommandKind::HideKeyboard, Reader::Connection},
    {"mg", Match::Prefix, ServerCommandKind::ServerMessage, Reader::Connection},
    {"rm", Match::Exact, ServerCommandKind::ShowReminder, Reader::Connection},
    {"cb", Match::Prefix, ServerCommandKind::Clipboard, Reader::Connection},
    {"ui", Match::Prefix, ServerCommandKind::Interface, Reader::Connection},
    {"ck", Match::Prefix, ServerCommandKind::SetCookie, Reader::Browser},
    {"pk", Match::Exact, ServerCommandKind::PageReady, Reader::Browser},
    {"go", Match::Prefix, ServerCommandKind::PageLocation, Reader::Browser},
    {"ld", Match::Exact, ServerCommandKind::PageLoading, Reader::Browser},
    {"sp", Match::Exact, ServerCommandKind::PageStopped, Reader::Browser},
    {"bs", Match::Prefix, ServerCommandKind::BrowserStatus, Reader::Browser},
    {"fstrue", Match::Exact, ServerCommandKind::FullScreen, Reader::Browser},
};

// An exact row takes a command only when nothing follows the name: "ve" fits its row and "ve1"
// does not, while the prefix row "xr" also takes "xr7;host;5900".
bool matches(const Row& row, std::string_view command) {
  return row.match == Match::Exact ? command == row.name : text::startsWith(command, row.name);
}

// Fills in the arguments; false when the text has too few fields for its row.
bool parseArguments(ServerCommand& command) {
  std::vector<std::string> fields;
  switch (command.kind) {
    case ServerCommandKind::OpenRelay:
      fields = text::split(command.text, ";");
      if (fields.size() < 3) return false;
      // Fields past the third are ignored; a bare "xr" never gets here, as its empty text has
      // fewer than three.
      command.relay = {fields[0], fields[1], text::intValue(fields[2])};
      return true;
    case ServerCommandKind::SetCookie:
      fields = text::split(command.text, ";");
      if (fields.size() < 8) return false;
      command.cookie = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
      return true;
    case ServerCommandKind::PageLocation: {
      fields = text::split(command.text, ";");
      std::size_t n = fields.size();
      if (n < 2) return false;
      if (n == 2) {
        // Two fields are address and title alone, so the tab id is filled in as "0".
        command.page = {fields[0], fields[1], "0"};
      } else {
        // The address may itself hold ";": everything before the title is the address.
        std::vector<std::string> address(fields.begin(), fields.end() - 2);
        // For "a;b;Title;4" n is 4: the first two fields are joined again into "a;b", then come
        // "Title" and "4".
        command.page = {text::join(address, ";"), fields[n - 2], fields[n - 1]};
      }
      return true;
    }
    default: return true;
  }
}

}  // namespace

ServerCommand ServerCommand::match(std::string_view command) {
  ServerCommand result;
  result.line = std::string(command);
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const Row& row = rows[index];
    if (!matches(row, command)) continue;
    // Numbered from one because 0 means no match; a row inserted in the table renumbers those
    // below it.
    result.row = static_cast<int>(index) + 1;
    result.kind = row.kind;
    result.forConnection = row.reader == Reader::Connection;
    // Set before parseArguments(), which reads its fields from this text.
    result.text = std::string(command.substr(std::string_view(row.name).size()));
    // Only the kind changes, and the search still ends here: a malformed command is not offered to
    // later rows.
    if (!parseArguments(result)) result.kind = ServerCommandKind::Malformed;
    return result;
  }
  return result;
}

}  // namespace tandor
