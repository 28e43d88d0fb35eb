#include "session/wire/ServerCommand.h"

#include <vector>

#include "platform/foundation/Text.h"

namespace tandor {
namespace {

namespace text = platform::text;

enum class Match { Exact, Prefix };

struct Row {
  const char* name;
  Match match;
  ServerCommandKind kind;
};

// In the order in which a command is tested.
constexpr Row rows[] = {
    {"ve", Match::Exact, ServerCommandKind::StopVideo},
    {"xr", Match::Prefix, ServerCommandKind::OpenRelay},
    {"xt", Match::Prefix, ServerCommandKind::CloseRelay},
    {"fn", Match::Exact, ServerCommandKind::UploadDocument},
    {"sk", Match::Exact, ServerCommandKind::ShowKeyboard},
    {"hk", Match::Exact, ServerCommandKind::HideKeyboard},
    {"mg", Match::Prefix, ServerCommandKind::ServerMessage},
    {"rm", Match::Exact, ServerCommandKind::ShowReminder},
    {"cb", Match::Prefix, ServerCommandKind::Clipboard},
    {"ui", Match::Prefix, ServerCommandKind::Interface},
    {"ck", Match::Prefix, ServerCommandKind::SetCookie},
    {"pk", Match::Exact, ServerCommandKind::PageReady},
    {"go", Match::Prefix, ServerCommandKind::PageLocation},
    {"ld", Match::Exact, ServerCommandKind::PageLoading},
    {"sp", Match::Exact, ServerCommandKind::PageStopped},
    {"bs", Match::Prefix, ServerCommandKind::BrowserStatus},
    {"fstrue", Match::Exact, ServerCommandKind::FullScreen},
};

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
        command.page = {fields[0], fields[1], "0"};
      } else {
        // The address may itself hold ";": everything before the title is the address.
        std::vector<std::string> address(fields.begin(), fields.end() - 2);
        command.page = {text::join(address, ";"), fields[n - 2], fields[n - 1]};
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

ServerCommand ServerCommand::match(std::string_view command) {
  ServerCommand result;
  result.line = std::string(command);
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const Row& row = rows[index];
    if (!matches(row, command)) continue;
    result.row = static_cast<int>(index) + 1;
    result.kind = row.kind;
    result.text = std::string(command.substr(std::string_view(row.name).size()));
    if (!parseArguments(result)) result.kind = ServerCommandKind::Malformed;
    return result;
  }
  return result;
}

}  // namespace tandor
