/*
 * Checks the helpers that turn text, headers, cookies and pictures into the form the web engine or
 * the platform expects, by calling them directly with fixed inputs and comparing the results.
 * Several tests walk a local table of cases and print the case on failure, so one bad row does not
 * hide the others. The cookie tests are the ones with state: a CookieSync remembers the list it
 * was last given, so the order of calls within such a test matters. The picture tests build their
 * own PNG bytes with a shared helper, wrap them in base64 and decode them again.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <cctype>

#include "platform/foundation/Base64.h"
#include "platform/ui/ImageDecoding.h"
#include "platform/web/CookieSync.h"
#include "platform/web/DesktopUserAgent.h"
#include "platform/web/DocumentResponse.h"
#include "platform/web/JavaScriptString.h"
#include "platform/web/PagePicture.h"
#include "platform/web/WebError.h"
#include "platform/web/devtools/DevToolsMessage.h"

namespace platform {
namespace {

TEST(JavaScriptString, QuotesEverythingThatCouldEndOrBreakTheLiteral) {
  EXPECT_EQ(javaScriptStringLiteral("plain"), "\"plain\"");
  // The double quote and the backslash gain a backslash, while the single quote stays bare because
  // the literal is delimited by double quotes.
  EXPECT_EQ(javaScriptStringLiteral("a\"b'c\\d"), "\"a\\\"b'c\\\\d\"");
  EXPECT_EQ(javaScriptStringLiteral("x\ny\r"), "\"x\\ny\\r\"");
  // These bytes are U+2028 and U+2029 in UTF-8, line separators that older JavaScript engines take
  // as the end of a line inside a literal.
  EXPECT_EQ(javaScriptStringLiteral("\xE2\x80\xA8|\xE2\x80\xA9"), "\"\\u2028|\\u2029\"");
  // Escaping the less-than sign keeps the text from closing a script element it is embedded in;
  // the script still reads the same character.
  EXPECT_EQ(javaScriptStringLiteral("</script>"), "\"\\u003c/script>\"");
  // The length is passed because a plain "\0" would convert to an empty string and the NUL would
  // never be tested.
  EXPECT_EQ(javaScriptStringLiteral(std::string("\0", 1)), "\"\\u0000\"");
  // A lone 0xFF is not valid UTF-8, so it comes out as the replacement character U+FFFD, the bytes
  // EF BF BD.
  EXPECT_EQ(javaScriptStringLiteral("bad \xFF"), "\"bad \xEF\xBF\xBD\"");
}

TEST(WebError, NetErrorsMapToThePlatformsCodes) {
  struct Case {
    const char* name;
    int code;
  };
  // Codes need not be unique: both certificate names share one, so the two can be told apart only
  // by the description.
  for (const Case& c : std::vector<Case>{{"net::ERR_NAME_NOT_RESOLVED", kWebErrorCannotFindHost},
                                         {"net::ERR_TIMED_OUT", kWebErrorTimedOut},
                                         {"net::ERR_INTERNET_DISCONNECTED", kWebErrorNotConnectedToInternet},
                                         {"net::ERR_ABORTED", kWebErrorCancelled},
                                         {"net::ERR_CERT_AUTHORITY_INVALID", kWebErrorServerCertificateUntrusted},
                                         {"net::ERR_CERT_DATE_INVALID", kWebErrorServerCertificateUntrusted},
                                         {"net::ERR_UNKNOWN_URL_SCHEME", kWebErrorCannotShowURL},
                                         {"net::ERR_CONNECTION_REFUSED", kWebErrorCannotConnectToHost}}) {
    WebError e = webErrorForNetError(c.name, "http://a.test/");
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(e.failingURL, "http://a.test/");
    EXPECT_FALSE(e.description.empty());
  }
  // Others keep no code of their own, and say what went wrong in a sentence before the name.
  for (const char* name : {"net::ERR_UNSAFE_PORT", "net::ERR_SOMETHING_NEW"}) {
    WebError other = webErrorForNetError(name, "http://a.test/");
    EXPECT_EQ(other.code, kWebErrorUnknown);
    // Adding 5 to the pointer skips "net::", so "net::ERR_UNSAFE_PORT" must end the description as
    // " (ERR_UNSAFE_PORT)".
    EXPECT_TRUE(other.description.ends_with(std::string(" (") + (name + 5) + ")")) << other.description;
    // The cast is needed because isupper is undefined for a negative char, which a byte above 0x7F
    // can be.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(other.description.front()))) << other.description;
    EXPECT_GT(other.description.find(". ("), 10u) << other.description;
  }
  // A certificate problem names the server in a sentence, and keeps the engine's reason.
  WebError untrusted = webErrorForNetError("net::ERR_CERT_DATE_INVALID", "https://bank.test:8443/login");
  // The host stands alone between the quotes: neither the port 8443 nor the path /login may slip
  // in.
  EXPECT_NE(untrusted.description.find("pretending to be \"bank.test\""), std::string::npos) << untrusted.description;
  EXPECT_NE(untrusted.description.find("(ERR_CERT_DATE_INVALID)"), std::string::npos) << untrusted.description;
}

TEST(DocumentResponse, TheFileNameComesFromContentDisposition) {
  struct Case {
    const char* header;
    std::optional<std::string> name;
  };
  // The rows fix these rules: escaped quotes are undone, the percent-encoded filename* wins over
  // filename, and parameter names ignore case. Directories are cut off with either kind of slash,
  // so "../../etc/passwd" gives "passwd". A name of just ".." counts as no name, since it would
  // point at a folder.
  for (const Case& c : std::vector<Case>{
           {"attachment; filename=\"report.pdf\"", "report.pdf"},
           {"attachment; filename=plain.txt", "plain.txt"},
           {"attachment;filename=\"with \\\"quote\\\".txt\"", "with \"quote\".txt"},
           {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''na%C3%AFve%20file.txt", "na\xC3\xAFve file.txt"},
           {"attachment; FILENAME=\"../../etc/passwd\"", "passwd"},
           {"attachment; filename=\"C:\\\\dir\\\\win.txt\"", "win.txt"},
           {"attachment; filename=\"..\"", std::nullopt},
           {"attachment", std::nullopt},
       }) {
    EXPECT_EQ(dispositionFileName({{"Content-Disposition", c.header}}), c.name) << c.header;
  }
  EXPECT_EQ(dispositionFileName({{"Content-Type", "text/html"}}), std::nullopt);
}

TEST(DesktopIdentity, TheAgentIsReducedAndItsMetadataAgreesWithIt) {
  // Two things change in the agent: "HeadlessChrome" becomes "Chrome", and 156.0.7001.12 keeps
  // only its major number, as 156.0.0.0.
  std::string agent = desktopUserAgent(
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.7001.12 "
      "Safari/537.36");
  EXPECT_EQ(agent,
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36");
  auto metadata = userAgentMetadata(agent);
  ASSERT_TRUE(metadata);
  EXPECT_EQ((*metadata)["platform"], "Linux");
  EXPECT_EQ((*metadata)["mobile"], false);
  bool engineBrand = false;
  // One brand with the major version is enough, as the list may also hold brands with other
  // versions.
  for (const auto& brand : (*metadata)["brands"]) engineBrand |= brand["version"] == "156";
  EXPECT_TRUE(engineBrand);
  // The full version is the engine's, where the agent is of the engine's major version.
  EXPECT_EQ((*metadata)["fullVersion"], "156.0.0.0");
  // The second argument is the engine's own version. Its major number 156 matches the agent's, so
  // the exact version replaces the reduced one.
  EXPECT_EQ((*userAgentMetadata(agent, "156.0.7001.12"))["fullVersion"], "156.0.7001.12");
  EXPECT_EQ((*userAgentMetadata(agent, "156.0.7001.12"))["fullVersionList"][1]["version"], "156.0.7001.12");
  // Major 150 differs from the agent's 156, so the engine's version is ignored and the agent's
  // reduced one stands; otherwise agent and metadata would contradict each other.
  EXPECT_EQ((*userAgentMetadata(agent, "150.0.1.2"))["fullVersion"], "156.0.0.0");
  // An agent chosen in the settings decides: its platform, and no hints for another engine's agent.
  EXPECT_EQ((*userAgentMetadata("Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/150.0.0.0"))["platform"], "Windows");
  EXPECT_FALSE(userAgentMetadata("Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) Version/17.0 Mobile Safari/604.1"));
}

TEST(DocumentResponse, AttachmentsAndTypesWithoutAViewerAreNotPages) {
  struct Case {
    HttpHeaders headers;
    bool shown;
  };
  // Header names and types match without regard to case, and parameters such as charset are
  // ignored. An answer with no Content-Type counts as a page. An attachment disposition overrides
  // a type that could be shown, while "inline" leaves the type to decide.
  for (const Case& c : std::vector<Case>{
           {{{"Content-Type", "text/html; charset=utf-8"}}, true},
           {{{"content-type", "TEXT/PLAIN"}}, true},
           {{{"Content-Type", "image/png"}}, true},
           {{{"Content-Type", "application/xhtml+xml"}}, true},
           {{}, true},
           {{{"Content-Type", "application/zip"}}, false},
           {{{"Content-Type", "application/pdf"}}, false},
           {{{"Content-Type", "video/mp4"}}, false},
           {{{"Content-Type", "application/octet-stream"}}, false},
           {{{"Content-Type", "text/html"}, {"Content-Disposition", "Attachment; filename=a.html"}}, false},
           {{{"Content-Type", "text/html"}, {"Content-Disposition", "inline"}}, true},
       }) {
    EXPECT_EQ(isShownAsPage(c.headers), c.shown) << ::testing::PrintToString(c.headers);
  }
}

// Fields not passed keep the defaults of Cookie, so two calls with the same arguments compare
// equal; the expected lists below rely on that.
Cookie cookie(std::string name, std::string value, std::string domain = "a.test") {
  Cookie c;
  c.name = std::move(name);
  c.value = std::move(value);
  c.domain = std::move(domain);
  return c;
}

TEST(CookieSync, EachSideLearnsOnlyWhatChangedOnTheOther) {
  // Each call takes the full list of one side, returns how it differs from the list of the call
  // before, and keeps it as the new base. One object serves both directions, so a change learned
  // from one side is not sent back as news.
  CookieSync sync;
  // The store has two cookies: the engine learns both.
  auto first = sync.changesFrom({cookie("a", "1"), cookie("b", "2")});
  EXPECT_EQ(first.set.size(), 2u);
  EXPECT_TRUE(first.removed.empty());
  // The engine then reports a changed value, a new cookie and one gone.
  auto fromEngine = sync.changesFrom({cookie("a", "9"), cookie("c", "3")});
  EXPECT_EQ(fromEngine.set, (std::vector<Cookie>{cookie("a", "9"), cookie("c", "3")}));
  // The removed cookie comes back as last remembered, with its old value "2", because the new list
  // no longer has it.
  EXPECT_EQ(fromEngine.removed, (std::vector<Cookie>{cookie("b", "2")}));
  // Nothing new: nothing to carry.
  auto same = sync.changesFrom({cookie("a", "9"), cookie("c", "3")});
  EXPECT_TRUE(same.set.empty() && same.removed.empty());
  // The same name on another domain is another cookie.
  auto other = sync.changesFrom({cookie("a", "9"), cookie("c", "3"), cookie("a", "x", ".b.test")});
  EXPECT_EQ(other.set, (std::vector<Cookie>{cookie("a", "x", ".b.test")}));
}

TEST(CookieSync, ExpiryFractionsAreNoChange) {
  CookieSync sync;
  Cookie c = cookie("a", "1");
  c.expiresDate = 2000000000.0;
  sync.changesFrom({c});
  // Only the fraction differs from the remembered expiry, so nothing is reported. Without this
  // tolerance, a cookie whose expiry lost its fraction on one side would count as changed.
  c.expiresDate = 2000000000.4;
  EXPECT_TRUE(sync.changesFrom({c}).set.empty());
  // An hour later is a real change and must be carried.
  c.expiresDate = 2000003600.0;
  EXPECT_EQ(sync.changesFrom({c}).set.size(), 1u);
}

TEST(CookieSync, EngineCookiesConvertBothWays) {
  // An expiry of -1 with the session flag means no expiry date, so the Cookie has none, and the
  // parameter built from it leaves "expires" out.
  devtools::Json hostOnly = {{"name", "n"},   {"value", "v"},    {"domain", "a.test"}, {"path", "/p"},
                             {"expires", -1}, {"session", true}, {"secure", true},     {"httpOnly", true}};
  Cookie c = cookieFromEngine(hostOnly);
  EXPECT_EQ(c.domain, "a.test");
  EXPECT_EQ(c.path, "/p");
  EXPECT_TRUE(c.isSessionOnly());
  EXPECT_TRUE(c.secure && c.httpOnly);
  devtools::Json param = engineCookieParam(c);
  EXPECT_EQ(param["url"], "https://a.test/p");  // host-only: given by address, not domain
  EXPECT_FALSE(param.contains("domain"));
  EXPECT_FALSE(param.contains("expires"));

  // The leading dot marks a cookie that subdomains share, so unlike the host-only one it goes back
  // by "domain". Its expiry keeps the half second, as the conversion itself does not round.
  Cookie domainCookie = cookieFromEngine({{"name", "d"},
                                          {"value", "1"},
                                          {"domain", ".a.test"},
                                          {"path", "/"},
                                          {"expires", 2000000000.5},
                                          {"session", false}});
  ASSERT_TRUE(domainCookie.expiresDate);
  EXPECT_DOUBLE_EQ(*domainCookie.expiresDate, 2000000000.5);
  devtools::Json domainParam = engineCookieParam(domainCookie);
  EXPECT_EQ(domainParam["domain"], ".a.test");
  EXPECT_DOUBLE_EQ(domainParam["expires"].get<double>(), 2000000000.5);
}

// Every attribute the engine reports comes back to it as it was, and a change of any one of
// them is news to the other side.
TEST(CookieSync, EveryAttributeOfTheEngineGoesBothWays) {
  devtools::Json engine = {{"name", "s"},
                           {"value", "1"},
                           {"domain", ".a.test"},
                           {"path", "/"},
                           {"expires", 2000000000.0},
                           {"session", false},
                           {"secure", true},
                           {"httpOnly", true},
                           {"sameSite", "Strict"},
                           {"priority", "High"},
                           {"sourceScheme", "Secure"},
                           {"sourcePort", 443},
                           {"partitionKey", {{"topLevelSite", "https://top.test"}, {"hasCrossSiteAncestor", false}}}};
  Cookie c = cookieFromEngine(engine);
  EXPECT_EQ(c.sameSite, "Strict");
  EXPECT_EQ(c.priority, "High");
  EXPECT_EQ(c.sourceScheme, "Secure");
  EXPECT_EQ(c.sourcePort, 443);
  EXPECT_EQ(c.partitionTopLevelSite, "https://top.test");
  devtools::Json param = engineCookieParam(c);
  for (const char* key : {"sameSite", "priority", "sourceScheme", "sourcePort", "partitionKey"}) {
    EXPECT_EQ(param[key], engine[key]) << key;
  }
  CookieSync sync;
  // This makes the cookie the remembered state; without it the changed copy below would be
  // reported merely for being new.
  sync.changesFrom({c});
  Cookie lax = c;
  lax.sameSite = "Lax";
  // Asking does not record the cookie: the next call must still report it as changed.
  EXPECT_FALSE(sync.agreesWith(lax));
  EXPECT_EQ(sync.changesFrom({lax}).set, std::vector<Cookie>{lax});
}

// Bodies travel through the engine's protocol as base64 text.
TEST(Base64Body, RoundTripsEveryLengthAndRefusesWhatIsNotBase64) {
  std::string bytes;
  // Lengths 0 to 7 cover each remainder by three, and so no padding, one "=" and two. The bytes
  // start at 0xF0, which also shows that values above 0x7F survive a signed char.
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(base64::decodeToString(base64::encode(bytes)), bytes) << n;
    bytes.push_back(static_cast<char>(0xF0 + n));
  }
  EXPECT_EQ(base64::encode("hi!"), "aGkh");
  // "$" is outside the base64 alphabet. In the next line a single character before the padding
  // carries 6 bits, too few for a byte.
  EXPECT_FALSE(base64::decodeToString("ab$="));
  EXPECT_FALSE(base64::decodeToString("a==="));
}

TEST(PagePicture, DecodesBase64PngAndRefusesAnythingElse) {
  // A 1x1 opaque red PNG.
  RGBAImage red =
      decodePagePicture("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
  // Stops the test on an empty picture, so that the pixel below is not read from nothing.
  ASSERT_EQ(red.width, 1);
  // A pixel is packed with red in the top byte and alpha in the lowest, so 0xFF0000FF is opaque
  // red.
  EXPECT_EQ(red.pixel(0, 0), 0xFF0000FFu);
  // This text is valid base64 and fails as a PNG; the next one already fails as base64.
  EXPECT_TRUE(decodePagePicture(base64::encode("not a png")).isEmpty());
  EXPECT_TRUE(decodePagePicture("not base64!").isEmpty());
}

// `pixels` (straight RGBA, `width` x `height`) as PNG bytes of `format`.
std::string pngBytes(int width, int height, std::uint32_t format, const std::vector<std::uint8_t>& pixels) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed. The 0 after the pixels is the row stride
  // and means tightly packed rows.
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string bytes(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
  // The second call sets size to the bytes really written, so the string is trimmed to match.
  bytes.resize(size);
  return bytes;
}

TEST(PagePicture, PngPicturesGiveTheSamePixelsAsTheGeneralDecoder) {
  // Opaque, translucent and clear pixels; as RGBA and as RGB (no alpha) files.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 10, 200, 30, 128, 90,  80,  70,  0,
                                          1,   2, 3, 254, 0,  0,   0,  255, 255, 255, 255, 255};
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 10, 200, 30, 90, 80, 70, 1, 2, 3, 0, 0, 0, 255, 255, 255};
  struct Case {
    const char* name;
    std::string png;
  };
  for (const Case& c :
       {Case{"rgba", pngBytes(3, 2, PNG_FORMAT_RGBA, rgba)}, Case{"rgb", pngBytes(3, 2, PNG_FORMAT_RGB, rgb)}}) {
    SCOPED_TRACE(c.name);
    RGBAImage picture = decodePagePicture(base64::encode(c.png));
    // The general decoder serves as the reference for the same file, taken as raw bytes without
    // base64.
    RGBAImage general = decodeImage(Data(c.png.begin(), c.png.end()));
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        std::uint32_t p = picture.pixel(x, y), g = general.pixel(x, y);
        // The general decoder goes through premultiplied colours: translucent ones may round.
        EXPECT_EQ(p & 0xFF, g & 0xFF) << x << "," << y;
        // Full alpha leaves colours unchanged when premultiplied, so opaque pixels must match
        // exactly.
        if ((g & 0xFF) == 0xFF) {
          EXPECT_EQ(p, g) << x << "," << y;
        }
        for (int shift : {8, 16, 24}) {
          // A clear pixel loses its colour when premultiplied, so the 90, 80, 70 under alpha 0
          // cannot be compared.
          if ((g & 0xFF) != 0) {
            // For example, green 200 at alpha 128 is stored as 100 and comes back as 199, which
            // the margin of 2 allows.
            EXPECT_NEAR(int(p >> shift & 0xFF), int(g >> shift & 0xFF), 2) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(PagePicture, BrokenAndOversizedPngPicturesAreEmpty) {
  std::string whole = pngBytes(2, 2, PNG_FORMAT_RGBA, std::vector<std::uint8_t>(16, 200));
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
  // chunk before it.
  std::string cut = whole.substr(0, whole.size() - 20);
  // The header claims 8192 x 8192 pixels (2^26, over the cap); its checksum is made to match.
  std::string huge = whole;
  auto setWord = [&](std::size_t at, std::uint32_t v) {
    // PNG stores numbers with the highest byte first: 8192 is written as 00 00 20 00.
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
  };
  // The width starts at byte 16, after the 8-byte signature and the header chunk's length and type
  // of 4 bytes each; the height follows at 20.
  setWord(16, 8192);
  setWord(20, 8192);
  // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
  // stored right after them at 29. It must be computed after both sizes are set, or the picture
  // could be refused for its checksum and the size limit would go untested.
  std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const unsigned char*>(huge.data() + 12), 17));
  setWord(29, crc);
  for (const std::string& bytes : {cut, huge}) {
    EXPECT_TRUE(decodePagePicture(base64::encode(bytes)).isEmpty());
  }
  // The untouched picture decodes, so the refusals above come from the changes made to it.
  EXPECT_FALSE(decodePagePicture(base64::encode(whole)).isEmpty());
}

}  // namespace
}  // namespace platform
