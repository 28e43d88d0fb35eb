/*
 * Checks the text layer under the client: parsing messages, writing commands, reading members of
 * doubtful type, handing events to listeners and cutting a byte stream into messages. The common
 * rule is that bad input from the engine never throws: parseMessage returns an error text, the
 * member readers return a fallback, and the framer's append returns false. The listener test joins
 * the first steps, as it parses each text and passes the message to the dispatchers, which have to
 * cope with the wrong types inside.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/devtools/DevToolsMessage.h"
#include "platform/web/devtools/FetchListener.h"
#include "platform/web/devtools/MessageFramer.h"
#include "platform/web/devtools/NetworkListener.h"
#include "platform/web/devtools/PageListener.h"
#include "platform/web/devtools/RuntimeListener.h"

namespace platform::devtools {
namespace {

TEST(DevToolsMessage, ParsesAnswersErrorsAndEvents) {
  auto answer = parseMessage(R"({"id":7,"result":{"value":1},"sessionId":"S"})");
  // Stops the test here if nothing was parsed, since the lines below dereference the message.
  ASSERT_TRUE(answer.message);
  EXPECT_TRUE(answer.message->isAnswer());
  EXPECT_EQ(answer.message->id, 7);
  EXPECT_EQ(answer.message->result["value"], 1);
  EXPECT_EQ(answer.message->sessionId, "S");
  EXPECT_FALSE(answer.message->error);

  auto error = parseMessage(R"({"id":8,"error":{"code":-32000,"message":"No target"}})");
  // The left side is tested first, so the error is looked at only when there is a message.
  ASSERT_TRUE(error.message && error.message->error);
  EXPECT_EQ(error.message->error->code, -32000);
  EXPECT_EQ(error.message->error->message, "No target");

  auto event = parseMessage(R"({"method":"Page.loadEventFired","params":{"timestamp":3}})");
  ASSERT_TRUE(event.message);
  EXPECT_TRUE(event.message->isEvent());
  EXPECT_EQ(event.message->method, "Page.loadEventFired");
  // A missing sessionId reads as an empty string, the same value that stands for the browser's own
  // session when sending.
  EXPECT_EQ(event.message->sessionId, "");
}

TEST(DevToolsMessage, AnswersAnErrorForWhatIsNotAMessage) {
  // Covers text that is no JSON or is cut short, JSON that is no object, an object with neither id
  // nor method, ids that are text or a fraction, and an empty method name.
  for (const char* text : {"", "not json", "[1,2]", "42", R"({"params":{}})", R"({"id":"x"})", R"({"method":""})",
                           R"({"id":1.5})", "{\"id\":1"}) {
    auto parsed = parseMessage(text);
    EXPECT_FALSE(parsed.message) << text;
    EXPECT_FALSE(parsed.error.empty()) << text;
  }
}

TEST(DevToolsMessage, CommandTextCarriesTheSessionOnlyWhenThereIsOne) {
  // The text is parsed back before comparing, so the order of its members does not matter.
  auto withSession = Json::parse(commandText(3, "Runtime.evaluate", {{"expression", "1"}}, "S1"));
  EXPECT_EQ(withSession["id"], 3);
  EXPECT_EQ(withSession["method"], "Runtime.evaluate");
  EXPECT_EQ(withSession["params"]["expression"], "1");
  EXPECT_EQ(withSession["sessionId"], "S1");
  // Null params must be written as an empty object, and an empty session must leave the member out
  // altogether.
  auto browser = Json::parse(commandText(4, "Browser.getVersion", Json(), ""));
  EXPECT_FALSE(browser.contains("sessionId"));
  EXPECT_TRUE(browser["params"].is_object());
  // Bytes that are not UTF-8 (from a page or a user) do not make the command fail.
  EXPECT_NO_THROW(Json::parse(commandText(5, "Input.insertText", {{"text", std::string("bad \xFF byte")}}, "")));
}

TEST(DevToolsMessage, MembersOfAnotherKindGiveTheFallback) {
  // Holds one member for each kind plus edge values: 4294967296 is 2^32, which cut down to 32 bits
  // would silently read as 0.
  const Json object = Json::parse(R"({"text": "t", "flag": true, "int": 7, "big": 4294967296, "neg": -3,
                                      "real": 2.5, "obj": {"a": 1}, "arr": [1], "null": null})");
  EXPECT_EQ(textMember(object, "text"), "t");
  EXPECT_EQ(flagMember(object, "flag"), true);
  EXPECT_EQ(intMember(object, "int"), 7);
  EXPECT_EQ(intMember(object, "neg"), -3);
  EXPECT_EQ(numberMember(object, "real"), 2.5);
  // A whole number is accepted where any number will do. The reverse does not hold: the loop below
  // expects intMember to give the fallback for 2.5.
  EXPECT_EQ(numberMember(object, "int"), 7.0);
  EXPECT_EQ(objectMember(object, "obj"), Json::parse(R"({"a": 1})"));
  EXPECT_EQ(arrayMember(object, "arr"), Json::parse("[1]"));
  // Every other kind, a missing member and a receiver that is no object give the fallback.
  for (const char* key : {"text", "flag", "int", "real", "obj", "arr", "null", "missing"}) {
    // Tries the full object, then an array, a string and null, none of which has members to look
    // up.
    for (const Json& holder : {object, Json::parse("[1, 2]"), Json("text"), Json()}) {
      // Only the real object may give a value, and only to the reader whose kind matches the key.
      // With key "text", textMember is skipped for the object but still checked for the other
      // three holders.
      const bool own = holder.is_object();
      if (!own || std::string(key) != "text") {
        EXPECT_EQ(textMember(holder, key, "f"), "f") << key;
      }
      if (!own || std::string(key) != "flag") {
        EXPECT_EQ(flagMember(holder, key, false), false) << key;
      }
      if (!own || std::string(key) != "int") {
        EXPECT_EQ(intMember(holder, key, -1), -1) << key;
      }
      // Two keys are exempt here, because numberMember reads both "int" and "real".
      if (!own || (std::string(key) != "int" && std::string(key) != "real")) {
        EXPECT_EQ(numberMember(holder, key, -1), -1) << key;
      }
      if (!own || std::string(key) != "obj") {
        // This reader and arrayMember take no fallback argument: theirs is an empty object or
        // array, so callers can go on looking inside without a check.
        EXPECT_EQ(objectMember(holder, key), Json::object()) << key;
      }
      if (!own || std::string(key) != "arr") {
        EXPECT_EQ(arrayMember(holder, key), Json::array()) << key;
      }
    }
  }
  EXPECT_EQ(intMember(object, "big", -1), -1) << "beyond an int";
}

TEST(DevToolsMessage, EventsWithMembersOfAnotherKindReachTheListenersWithFallbacks) {
  // Listens to all four kinds of event at once and logs each call as a prefix followed by the
  // values received. An empty fallback thus shows as a bare prefix: "failed:" means that both the
  // request id and the error text were empty.
  struct Recorder : NetworkListener, PageListener, FetchListener, RuntimeListener {
    std::vector<std::string> calls;
    void loadingFailed(const LoadingFailure& f) override { calls.push_back("failed:" + f.requestId + f.errorText); }
    void frameNavigated(const NavigatedFrame& f) override { calls.push_back("navigated:" + f.id + f.url); }
    void screencastFrame(const ScreencastFrame& f) override {
      calls.push_back("frame:" + f.data + std::to_string(f.sessionId));
    }
    void requestPaused(const PausedRequest& r) override { calls.push_back("paused:" + r.request.method + r.frameId); }
    void bindingCalled(const std::string& name, const std::string& payload) override {
      calls.push_back("binding:" + name + payload);
    }
    void executionContextCreated(const std::string& frameId) override { calls.push_back("context:" + frameId); }
  };
  const char* events[] = {
      R"({"method": "Network.loadingFailed", "params": {"requestId": 5, "errorText": ["x"], "canceled": "yes"}})",
      R"({"method": "Page.frameNavigated", "params": {"frame": [1]}})",
      R"({"method": "Page.frameNavigated", "params": {"frame": {"id": 1, "url": "https://a/"}}})",
      R"({"method": "Page.screencastFrame", "params": {"data": 7, "sessionId": "s"}})",
      R"({"method": "Fetch.requestPaused", "params": {"request": "x", "frameId": {}, "responseHeaders": [{"name": 1}]}})",
      R"({"method": "Runtime.bindingCalled", "params": {"name": 1, "payload": {"url": 1}}})",
      R"({"method": "Runtime.executionContextCreated", "params": {"context": {"auxData": [1]}}})",
      R"({"method": "Runtime.executionContextCreated", "params": {"context": {"auxData": {"frameId": "F"}}}})",
  };
  Recorder recorder;
  // Each text is a valid message, so parseMessage accepts it; the wrong types lie deeper, in
  // params, and only the dispatchers meet them.
  for (const char* text : events) {
    auto parsed = parseMessage(text);
    ASSERT_TRUE(parsed.message) << text;
    // Every event goes to all four dispatchers. Eight events must give exactly eight calls, so a
    // dispatcher has to ignore the methods of the others.
    dispatchNetworkEvent(recorder, *parsed.message);
    dispatchPageEvent(recorder, *parsed.message);
    dispatchFetchEvent(recorder, *parsed.message);
    dispatchRuntimeEvent(recorder, *parsed.message);
  }
  // Fallbacks work member by member: in the third event the numeric id becomes empty while the url
  // beside it is kept. The screencast's text session becomes 0, and a paused request without a
  // readable method counts as GET.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"failed:", "navigated:", "navigated:https://a/", "frame:0",
                                                      "paused:GET", "binding:", "context:", "context:F"}));
}

TEST(MessageFramer, MessagesAreTheNulEndedPiecesWhereverTheReadsAreCut) {
  // The explicit length is needed because the literal contains NUL bytes, at the first of which a
  // plain conversion would stop. 8 + 2 + 14 + 1 + 4 bytes make 29.
  const std::string stream("{\"id\":1}\0\0{\"method\":\"x\"}\0tail", 29);
  // Goes from one byte per read to the whole stream in one. With a cut of 9, the first read ends
  // just after the first NUL and the next one starts with the second.
  for (std::size_t cut = 1; cut <= stream.size(); ++cut) {
    MessageFramer framer;
    std::vector<std::string> messages;
    for (std::size_t at = 0; at < stream.size(); at += cut) {
      // substr shortens the last piece by itself when fewer than `cut` bytes are left.
      EXPECT_TRUE(framer.append(std::string_view(stream).substr(at, cut),
                                [&](std::string m) { messages.push_back(std::move(m)); }));
    }
    // Two NULs in a row enclose an empty message, which is delivered and not skipped. The tail has
    // no NUL yet and stays pending.
    EXPECT_EQ(messages, (std::vector<std::string>{"{\"id\":1}", "", "{\"method\":\"x\"}"})) << cut;
    EXPECT_EQ(framer.pending(), "tail") << cut;
  }
}

TEST(MessageFramer, AMessageLongerThanTheBoundBreaksTheStreamForGood) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> messages;  // delivered before the stream breaks, if it does
    bool broken;
  };
  // The bound applies to one message without its NUL, not to a read: "1234" and "5678" arrive as
  // 10 bytes at once and pass a bound of 8. Nine bytes without a NUL already break the stream, as
  // no later byte could make them fit. Literals are split after \0 where a digit follows, because
  // \012 would be read as a single octal escape.
  const Case cases[] = {
      {"exactly the bound, one read", {"12345678\0"s}, {"12345678"}, false},
      {"exactly the bound, across reads", {"1234", "5678", "\0"s}, {"12345678"}, false},
      {"exactly the bound, not yet ended", {"1234", "5678"}, {}, false},
      {"one byte over, one read", {"123456789\0"s}, {}, true},
      {"one byte over, not yet ended", {"12345", "6789"}, {}, true},
      {"one byte over, across reads", {"12345", "6789\0"s}, {}, true},
      {"a short message, then one too long",
       {"ab\0"s
        "123456789\0"s},
       {"ab"},
       true},
      {"many short messages never add up",
       {"1234\0"s
        "5678\0"s,
        "9abc\0"s},
       {"1234", "5678", "9abc"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFramer framer(8);
    std::vector<std::string> messages;
    bool taken = true;
    for (const auto& read : c.reads) {
      taken = framer.append(read, [&](std::string m) { messages.push_back(std::move(m)); });
      // A false return ends the feeding, so `taken` keeps the result of the read that broke the
      // stream.
      if (!taken) break;
    }
    EXPECT_EQ(taken, !c.broken);
    EXPECT_EQ(messages, c.messages);
    if (!c.broken) continue;
    // Nothing is kept, and nothing more is taken, not even a message that would fit.
    EXPECT_TRUE(framer.pending().empty());
    // Two bytes would fit the bound of 8, but after a break the position in the stream is lost, so
    // the refusal must last.
    EXPECT_FALSE(framer.append("ok\0"s, [&](std::string m) { messages.push_back(std::move(m)); }));
    EXPECT_EQ(messages, c.messages);
  }
}

}  // namespace
}  // namespace platform::devtools
