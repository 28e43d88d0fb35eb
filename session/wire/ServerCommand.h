#pragma once
// The rendering server's text commands: which row of the command table a text matches (tested
// top to bottom, exact or prefix, case-sensitive, nothing trimmed) and its parsed arguments.
// A command is parsed once, where it arrives (RemoteSession, RFBConnection), and handed along
// parsed. Each row says who acts on it: the session connection or the browser face.
#include <string>
#include <string_view>

#include "common/SharedNotifications.h"

namespace tandor {

enum class ServerCommandKind {
  StopVideo,       // 1  "ve"
  OpenRelay,       // 2  "xr" id ";" address ";" port
  CloseRelay,      // 3  "xt" id
  UploadDocument,  // 4  "fn"
  ShowKeyboard,    // 5  "sk"
  HideKeyboard,    // 6  "hk"
  ServerMessage,   // 7  "mg" text
  ShowReminder,    // 8  "rm"
  Clipboard,       // 9  "cb" text
  Interface,       // 10 "ui" anything, ignored
  SetCookie,       // 11 "ck" domain;path;name;value;secure;httponly;session;expiry
  PageReady,       // 12 "pk"
  PageLocation,    // 13 "go" url ";" title ";" tabid
  PageLoading,     // 14 "ld"
  PageStopped,     // 15 "sp"
  BrowserStatus,   // 16 "bs" anything, ignored
  FullScreen,      // 17 "fstrue"
  Malformed,       // a row's name with arguments it cannot be read from: ignored
  Unmatched,       // no row: handed on to the delegate, then ignored
};

struct RelayRequest {
  std::string connectionId;
  std::string address;
  int port = 0;
};

// The eight fields of a server cookie line; a value holding ";" is cut there by the server's
// own splitting, and fields after the eighth are dropped.
struct ServerCookie {
  std::string domain, path, name, value, secure, httpOnly, session, expiry;
};

using RemotePage = BrowserLocation;

struct ServerCommand {
  ServerCommandKind kind = ServerCommandKind::Unmatched;
  int row = 0;  // 1..17 for the matched row (also when malformed), 0 when none matched
  // The matched row is one the session connection acts on (also when malformed); the others,
  // and a text that matches no row, go to the delegate.
  bool forConnection = false;
  std::string line;  // the whole command as the server sent it
  std::string text;  // the text after the name: "mg" message, "cb" text, "xt" id
  RelayRequest relay;
  ServerCookie cookie;
  RemotePage page;

  static ServerCommand match(std::string_view command);
};

}  // namespace tandor
