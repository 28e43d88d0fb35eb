/*
 * Checks how ServerCommand::match turns one text from the server into a kind, a row number, an
 * argument text and, for some kinds, split fields. The first two tests go through the rows of the
 * matching table and check which side acts on each. The others look at the fields of relay, cookie
 * and page commands, which are read only for a text of the matching kind. Each match is
 * independent of the one before, so the order of cases does not matter.
 */
#include <gtest/gtest.h>

#include <utility>

#include "session/wire/ServerCommand.h"

using namespace tandor;
using Kind = ServerCommandKind;

// The row number is checked beside the kind so that a reordered table is noticed. Row 0 goes with
// Unmatched, while a malformed text keeps the number of the row it matched.
TEST(ServerCommandTest, RowsMatchInOrderExactOrByPrefix) {
  struct Case {
    const char* text;
    Kind kind;
    int row;
    const char* argument;
  };
  const Case cases[] = {
      {"ve", Kind::StopVideo, 1, ""},
      {"xr7;10.0.0.1;443", Kind::OpenRelay, 2, "7;10.0.0.1;443"},
      {"xt17", Kind::CloseRelay, 3, "17"},
      {"fn", Kind::UploadDocument, 4, ""},
      {"sk", Kind::ShowKeyboard, 5, ""},
      {"hk", Kind::HideKeyboard, 6, ""},
      {"mgHello there", Kind::ServerMessage, 7, "Hello there"},
      {"mg", Kind::ServerMessage, 7, ""},
      {"rm", Kind::ShowReminder, 8, ""},
      {"cbcopied text", Kind::Clipboard, 9, "copied text"},
      {"ui", Kind::Interface, 10, ""},
      {"uianything at all", Kind::Interface, 10, "anything at all"},
      {"ck.a.com;/;n;v;true;false;true;0", Kind::SetCookie, 11, ".a.com;/;n;v;true;false;true;0"},
      {"pk", Kind::PageReady, 12, ""},
      {"gohttp://a/;Title;0", Kind::PageLocation, 13, "http://a/;Title;0"},
      {"ld", Kind::PageLoading, 14, ""},
      {"sp", Kind::PageStopped, 15, ""},
      {"bs", Kind::BrowserStatus, 16, ""},
      {"bs12,13", Kind::BrowserStatus, 16, "12,13"},
      {"fstrue", Kind::FullScreen, 17, ""},
      // Exact rows never match a longer text, nor one with blanks; case matters.
      {"ve ", Kind::Unmatched, 0, ""},
      {"vex", Kind::Unmatched, 0, ""},
      {" ve", Kind::Unmatched, 0, ""},
      {"VE", Kind::Unmatched, 0, ""},
      {"pkx", Kind::Unmatched, 0, ""},
      {"ldsp", Kind::Unmatched, 0, ""},
      {"fsfalse", Kind::Unmatched, 0, ""},
      {"fstrue ", Kind::Unmatched, 0, ""},
      {"fs", Kind::Unmatched, 0, ""},
      {"Mg", Kind::Unmatched, 0, ""},
      // A text beginning "xr" or "xt" is always a relay command.
      {"xt", Kind::CloseRelay, 3, ""},
      // Too short to be compared with a name.
      {"", Kind::Unmatched, 0, ""},
      {"g", Kind::Unmatched, 0, ""},
      {"x", Kind::Unmatched, 0, ""},
      // Too few fields for their row: ignored, never read past their end.
      {"xr", Kind::Malformed, 2, ""},
      {"xr7;10.0.0.1", Kind::Malformed, 2, "7;10.0.0.1"},
      {"cka.com;/;n;v;true;false;true", Kind::Malformed, 11, "a.com;/;n;v;true;false;true"},
      {"ck", Kind::Malformed, 11, ""},
      {"go", Kind::Malformed, 13, ""},
      {"gohttp://a/", Kind::Malformed, 13, "http://a/"},
  };
  for (const auto& c : cases) {
    // The quotes make leading and trailing blanks visible in a failure message, as in "ve ".
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    auto command = ServerCommand::match(c.text);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.row, c.row);
    EXPECT_EQ(command.text, c.argument);
  }
}

// The connection acts on its own rows, malformed ones included (it ignores those); the
// browser's rows and a text that matches no row go to the delegate.
TEST(ServerCommandTest, EachRowSaysWhetherTheConnectionActsOnIt) {
  // Covers all 17 rows: 1 to 10 belong to the connection, 11 to 17 do not. The short "xr", "ck"
  // and "go" show that a malformed text keeps the answer of its row.
  const std::pair<const char*, bool> cases[] = {
      {"ve", true},
      {"xr7;h;1", true},
      {"xr", true},
      {"xt1", true},
      {"fn", true},
      {"sk", true},
      {"hk", true},
      {"mgHi", true},
      {"rm", true},
      {"cbx", true},
      {"ui", true},
      {"ck", false},
      {"ck.a;/;n;v;1;0;1;0", false},
      {"pk", false},
      {"go", false},
      {"goa;b;0", false},
      {"ld", false},
      {"sp", false},
      {"bs", false},
      {"fstrue", false},
      {"zz", false},
      {"", false},
  };
  for (const auto& [text, forConnection] : cases) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    EXPECT_EQ(ServerCommand::match(text).forConnection, forConnection);
  }
}

TEST(ServerCommandTest, RelayOpeningSplitsIdAddressAndPort) {
  // The id stays text, so "07" keeps its zero. A fourth field is ignored and does not become part
  // of the port.
  auto command = ServerCommand::match("xr07;example.org;8080;extra");
  EXPECT_EQ(command.kind, Kind::OpenRelay);
  EXPECT_EQ(command.relay.connectionId, "07");
  EXPECT_EQ(command.relay.address, "example.org");
  EXPECT_EQ(command.relay.port, 8080);
  // A port that is not a number is read as 0.
  EXPECT_EQ(ServerCommand::match("xr1;h;junk").relay.port, 0);
}

TEST(ServerCommandTest, CookieLineGivesItsEightFields) {
  auto command = ServerCommand::match("ck.a.com;/p;sid;abc;true;false;true;1700000000");
  // An assertion, because the cookie fields mean nothing if the line was not accepted as a cookie.
  ASSERT_EQ(command.kind, Kind::SetCookie);
  const auto& c = command.cookie;
  // Compared as one list, so a failure shows all eight fields together and a shift between
  // neighbours is easy to see. The flags and the expiry are still text at this stage.
  EXPECT_EQ(std::vector<std::string>({c.domain, c.path, c.name, c.value, c.secure, c.httpOnly, c.session, c.expiry}),
            std::vector<std::string>({".a.com", "/p", "sid", "abc", "true", "false", "true", "1700000000"}));

  // A value holding ";" is cut there: every later field moves by one.
  auto split = ServerCommand::match("cka.com;/;n;v1;v2;true;false;true;0").cookie;
  EXPECT_EQ(split.value, "v1");
  EXPECT_EQ(split.secure, "v2");
  // The fields after the cut value are v2, true, false, true and 0. They fill secure, httpOnly,
  // session and expiry in turn, and the final 0 is left over.
  EXPECT_EQ(split.expiry, "true");
}

TEST(ServerCommandTest, PageLocationTakesTitleAndTabFromTheEnd) {
  struct Case {
    const char* text;
    RemotePage page;
  };
  // Working from the end leaves an address free to contain ";": in "a;b=1;T;5" the tab is 5, the
  // title T and the rest is the address. With only one ";" the last part is the title and the tab
  // becomes "0". With two, an empty last part stays empty, as "go;;" shows.
  const Case cases[] = {
      {"goa;b=1;T;5", {"a;b=1", "T", "5"}},
      {"gohttp://x/;Title", {"http://x/", "Title", "0"}},
      {"gohttp://x/;;0", {"http://x/", "", "0"}},
      {"go;;", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto command = ServerCommand::match(c.text);
    ASSERT_EQ(command.kind, Kind::PageLocation);
    EXPECT_EQ(command.page.address, c.page.address);
    EXPECT_EQ(command.page.title, c.page.title);
    EXPECT_EQ(command.page.tabId, c.page.tabId);
  }
}
