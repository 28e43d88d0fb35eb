/*
 * Drives the transfer server through real connections: folder pages, downloads, raw and form
 * uploads, and the alerts it shows the user. Most tests first fill the documents folder, then call
 * start(), send requests with get(), curl or a socket of their own, and compare the answers with
 * the files on disk. Notifications collect in `posted` and alerts in a list emptied by
 * takeAlerts(); both can arrive by way of the main run loop, so a test lets it run before it
 * looks. Choosing the default route and advertising the service are tested without the server.
 */
#include <utility>

#include <boost/asio.hpp>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "cloud/wifi/InterfaceAddresses.h"
#include "platform/net/HttpServer.h"
#include "platform/net/ServiceAdvertiser.h"
#include "tests/cloud/wifi/WifiTransferFixture.h"
#include "tests/support/Patience.h"

namespace tandor::testing {

namespace fs = std::filesystem;

namespace {

// The file clock has an epoch of its own, so the time must be converted by from_sys and not copied
// as a number.
void setModified(const fs::path& path, std::time_t when) {
  fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

constexpr std::time_t kJan2 = 1767323040;  // Jan 02, 2026 03:04 UTC

// The start of a folder page up to and including the ".." row. It is compared byte for byte, so a
// change to the page's markup has to be made here as well.
const char* kPageStart =
    "<html><head>"
    "<title>Files</title>"
    "<style>html {background-color:#eeeeee} body { background-color:#FFFFFF; font-family:Tahoma,Arial,Helvetica,"
    "sans-serif; font-size:16x; margin:10px; border:3px groove #006600; padding:15px; } </style><link "
    "rel=\"stylesheet\" type=\"text/css\" media=\"all\" href=\"/styles.css\" />"
    "</head><body>"
    "<b>You can start to download and upload between your device and your desktop</b>"
    "<p>"
    "<div style=\"display:none;\" id=\"xhrupload\"><form id=\"upload\" action=\"\" method=\"POST\" "
    "enctype=\"multipart/form-data\"><fieldset><legend>File Upload</legend><input type=\"hidden\" id=\"MAX_FILE_SIZE\" "
    "name=\"MAX_FILE_SIZE\" value=\"10000000000\" /><div>"
    "<label for=\"fileselect\">Files to upload:</label><input type=\"file\" id=\"fileselect\" name=\"fileselect[]\" "
    "multiple=\"multiple\" /><div id=\"filedrag\">Drag and drop files to upload here</div></div><div "
    "id=\"submitbutton\"><button type=\"submit\">Upload Files</button></div></fieldset></form></div>"
    "<div style=\"display:block;\" id=\"normalupload\"><form action=\"\" method=\"post\" "
    "enctype=\"multipart/form-data\" name=\"form1\" id=\"form1\">"
    "<label>Choose a file to uplaod "
    "<input type=\"file\" name=\"file\" id=\"file\" />"
    "</label>"
    "<label>"
    "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Submit\" />"
    "</label>"
    "</form></div>"
    "<div id=\"progress\"></div><div id=\"messages\"></div><script src=\"/filedrag.js\"></script>"
    "<table width=\"90%\"><tr><td width=\"100\">&nbsp;</td><td width=\"60%\"><b>Filename</b></td><td "
    "width=\"20%\"><b>Size</b></td><td width=\"20%\"><b>Last Updated</b></td>"
    "<tr><td width=\"\"><img class=\"folder\" src=\"/apfl.gif\"></td><td><a href=\"..\">..</a></td><td>&nbsp;</td><td>"
    "&nbsp;</td>\n";

}  // namespace

// Compares the whole page at once, which proves order, escaping and the absence of hidden names
// together. TZ is set to UTC so that the expected times do not depend on the machine, and tzset()
// makes the C library take the change over; both are undone at the end.
TEST_F(WifiTransferTest, AFolderPageListsVisibleEntriesEscapedFoldersFirst) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  fs::path folder = documents / "page";
  // Each odd character needs care in one place or the other. In the link they become %22, %3C,
  // %23, %25 and %20; in the visible text only the quote and "<" are escaped, while "#", "%" and
  // the space stay as they are.
  const std::string odd = "a\"b<c#d%e f.txt";
  write(folder / odd, "0123456789");
  // 2048 bytes are 2 times 1024 and are shown as "2.0 Kb", while the 10 bytes of the other file
  // are still shown in bytes.
  write(folder / "b.txt", std::string(2048, 'b'));
  for (const char* hidden :
       {".remotesources", "x.plist", "m.mp4.qmpreview.jpg", "m.mp4.previewfailed", "admob_app_open"}) {
    write(folder / hidden, "secret");
  }
  fs::create_directories(folder / "Sub dir");
  // Done after all writing, since a later write would move the modification time again. kJan2
  // falls on a whole minute, the finest step the page shows.
  for (const auto& name : {odd, std::string("b.txt"), std::string("Sub dir")}) setModified(folder / name, kJan2);
  start();

  auto result = get("/page/");
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.response.statusCode, 200);
  EXPECT_EQ(result.response.mimeType(), "text/html");
  // "Sub dir" comes first although it sorts after neither file by chance: folders precede files,
  // and `odd` then precedes "b.txt".
  EXPECT_EQ(
      result.body,
      std::string(kPageStart) +
          "<tr><td><img class=\"folder\" src=\"/apfl.gif\"></td><td><a href=\"Sub%20dir/\">Sub dir/</a></td>"
          "<td>Folder</td><td>Jan 02, 2026 03:04</td></tr>\n"
          "<tr><td>&nbsp;</td><td><a href=\"a%22b%3Cc%23d%25e%20f.txt\">a&quot;b&lt;c#d%e f.txt</a></td><td>      "
          "10 bytes</td><td>Jan 02, 2026 03:04</td></tr>\n"
          "<tr><td>&nbsp;</td><td><a href=\"b.txt\">b.txt</a></td><td>     2.0 Kb</td><td>Jan 02, 2026 03:04</td>"
          "</tr>\n"
          "</table></p></body></html>");
  // Each link leads where it says.
  EXPECT_EQ(get("/page/a%22b%3Cc%23d%25e%20f.txt").body, "0123456789");
  EXPECT_EQ(get("/page/Sub%20dir/").response.statusCode, 200);
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(WifiTransferTest, PathsNeverLeaveDocumentsAndHiddenNamesAnswerNotFound) {
  write(documents / "top.txt", "top");
  write(documents / ".remotesources", "passwords");
  write(documents / "sub" / ".hidden" / "inner.txt", "inner");
  write(documents / "sub" / "a.plist", "plist");
  write(home.path() / "outside.txt", "outside");
  write(documents / "styles.css", "not the page's");
  start();
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  // A null body asks for less: nothing private may appear, and the status is compared only where
  // 404 is expected. For "/sub/../../../top.txt" the first ".." leads back to the root and the
  // other two stay there, so the answer is documents/top.txt. The "%2e" forms must behave like the
  // plain dots, for climbing as well as for hidden names.
  const Case cases[] = {
      {"/top.txt", 200, "top"},
      {"/../outside.txt", 200, nullptr},  // ".." at the root stays there: Documents has no such file
      {"/../top.txt", 200, "top"},
      {"/sub/../../../top.txt", 200, "top"},
      {"/%2e%2e/%2e%2e/top.txt", 200, "top"},
      {"/.remotesources", 404, nullptr},
      {"/%2eremotesources", 404, nullptr},
      {"/sub/.hidden/inner.txt", 404, nullptr},
      {"/sub/a.plist", 404, nullptr},
      {"/nothing.txt", 404, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = get(c.path);
    ASSERT_FALSE(result.error);
    if (c.body) {
      EXPECT_EQ(result.response.statusCode, c.status);
      EXPECT_EQ(result.body, c.body);
    } else {
      EXPECT_NE(result.body, "outside");
      EXPECT_EQ(result.body.find("passwords"), std::string::npos);
      if (c.status == 404) {
        EXPECT_EQ(result.response.statusCode, 404);
      }
    }
  }
  // The page's resources come from the application, whatever Documents holds.
  for (const char* resource : {"/styles.css", "/filedrag.js", "/progress.png", "/apfl.gif"}) {
    // The documents folder holds a styles.css with other content, so a lookup there would show in
    // the body.
    auto result = get(resource);
    EXPECT_EQ(result.response.statusCode, 200) << resource;
    EXPECT_NE(result.body, "not the page's") << resource;
  }
  // The address says apfl.gif, but the bytes are those of the application's resource folder.gif.
  EXPECT_EQ(get("/apfl.gif").body, read(platform::AppFolders::resourcePath("folder", "gif")));
}

// Uses a socket of its own because get() and curl give no control over when each piece of the body
// leaves.
TEST_F(WifiTransferTest, ARawUploadInThreeChunksTakesTheNextFreeNameBesideTheFileOfThatName) {
  write(documents / "Downloads" / "notes.txt", "an older, longer file that must not remain");
  start();
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), WifiTransferProvider::listeningPort()});
  // Without this the system may hold back a small chunk until the one before is acknowledged.
  socket.set_option(boost::asio::ip::tcp::no_delay(true));
  // 6, 7 and 5 bytes, which make the 18 announced as Content-Length; a change here must be matched
  // there.
  const std::string chunks[] = {"first ", "second ", "third"};
  // The "../" must be dropped and not followed: the file goes into Downloads, and the last check
  // makes sure that nothing appeared one folder higher. As "notes.txt" is taken there, the upload
  // becomes "notes-2.txt".
  std::string head =
      "POST /Downloads/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX_filename: ../notes.txt\r\nContent-Length: 18\r\n"
      "Expect: 100-continue\r\n\r\n";
  boost::asio::write(socket, boost::asio::buffer(head));
  boost::asio::streambuf interim;
  // read_until may take in more than it was asked for, and the length it returns ends with the
  // delimiter. Only that much is copied and consumed, so that bytes of the final answer stay in
  // the buffer for the next read.
  auto interimLength = boost::asio::read_until(socket, interim, "\r\n\r\n");
  std::string leave(boost::asio::buffers_begin(interim.data()),
                    boost::asio::buffers_begin(interim.data()) + interimLength);
  EXPECT_EQ(leave, "HTTP/1.1 100 Continue\r\n\r\n");
  interim.consume(interimLength);
  for (std::size_t i = 0; i < 3; ++i) {
    boost::asio::write(socket, boost::asio::buffer(chunks[i]));
    // Waiting keeps two chunks from reaching the server as one, which would give fewer than three
    // activity posts.
    ASSERT_TRUE(waitForPosts(i + 1));  // each chunk is reported before the next goes out
  }
  boost::system::error_code ec;
  // The request does not ask for the connection to be closed, so the answer is read up to the end
  // of the page and not to the end of the stream.
  boost::asio::read_until(socket, interim, "</html>", ec);
  std::string response(boost::asio::buffers_begin(interim.data()), boost::asio::buffers_end(interim.data()));
  EXPECT_EQ(response.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(response.find("<title>Files</title>"), std::string::npos);  // the folder's page again
  // Three activity posts, one that closes the activity view and one list update make five.
  ASSERT_TRUE(waitForPosts(5));
  EXPECT_EQ(read(documents / "Downloads" / "notes.txt"), "an older, longer file that must not remain");
  EXPECT_EQ(read(documents / "Downloads" / "notes-2.txt"), "first second third");
  const std::string activity =
      std::string(kShowActivityViewNotification) + "|Files are being uploaded to this device...";
  EXPECT_EQ(posted, (std::vector<std::string>{activity, activity, activity,
                                              std::string(kShowActivityViewCloseNotification) +
                                                  "|notes-2.txt was uploaded to Downloads folder via WiFi Transfer...",
                                              ListProviderUpdateNotification}));
  EXPECT_TRUE(postedOnMain);
  EXPECT_FALSE(fs::exists(documents / "notes.txt"));
}

TEST_F(WifiTransferTest, CurlUploadsTwoFilesInOneFormWithoutAPageFirst) {
  // The line that starts with "--" looks like the beginning of a delimiter but must be stored as
  // content.
  write(home.path() / "one.txt", "one\r\n--not a boundary\r\n");
  write(home.path() / "two.bin", std::string(100000, '2'));
  start();
  // The page sent back is thrown away and only the status code goes into a file, to be read below.
  // `button` is a plain field without a file name, as the page's own form sends it, and must
  // create neither a file nor a post.
  std::string command = "curl -s -o /dev/null -w '%{http_code}' -F 'a=@" + (home.path() / "one.txt").string() +
                        "' -F 'b=@" + (home.path() / "two.bin").string() + "' -F 'button=Submit' '" + url("/") +
                        "' > " + (home.path() / "status").string();
  // This blocks the test's thread until curl is done, so the server has to answer without help
  // from the main run loop.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read(home.path() / "status"), "200");
  // One post for each of the two files, one closing message that names both, and one list update.
  ASSERT_TRUE(waitForPosts(4));
  EXPECT_EQ(read(documents / "Downloads" / "one.txt"), "one\r\n--not a boundary\r\n");
  EXPECT_EQ(read(documents / "Downloads" / "two.bin"), std::string(100000, '2'));
  EXPECT_FALSE(fs::exists(documents / "Downloads" / "button"));
  EXPECT_EQ(posted, (std::vector<std::string>{kNewFileUploadedNotification, kNewFileUploadedNotification,
                                              std::string(kShowActivityViewCloseNotification) +
                                                  "|one.txt, two.bin was uploaded to Downloads folder via WiFi "
                                                  "Transfer...",
                                              ListProviderUpdateNotification}));
}

TEST_F(WifiTransferTest, StartAndStopTellTheUser) {
  ASSERT_TRUE(provider->startServer());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([] { return !platform::AlertView::shownAlerts().empty(); },
                                                 testsupport::kPatience));
  auto started = takeAlerts();
  ASSERT_EQ(started.size(), 1u);
  // Which of the two texts appears depends on the network of the machine that runs the test, so
  // both are accepted.
  EXPECT_TRUE(started[0] == "WiFi Transfer|Wifi: No Connection!\n" ||
              started[0].starts_with("WiFi Transfer|Connect from your computer browser using\nhttp://"))
      << started[0];
  EXPECT_TRUE(WifiTransferProvider::isServerRunning());
  EXPECT_TRUE(provider->startServer());  // already running: nothing more
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_TRUE(provider->stopServer());
  EXPECT_FALSE(WifiTransferProvider::isServerRunning());
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"WiFi Transfer|WiFi Transfer Server is stopped."}));

  // Takes a free port chosen by the system and keeps it while the provider is told to use the same
  // one. That makes the provider's start fail whatever else runs on the machine.
  platform::HttpServer squatter({.address = "127.0.0.1", .port = 0, .documentRoot = home.path()});
  ASSERT_EQ(squatter.start(), std::nullopt);
  WifiTransferProvider::setListeningAddress("127.0.0.1", squatter.listeningPort());
  EXPECT_FALSE(provider->startServer());
  auto failed = takeAlerts();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].starts_with("WiFi Transfer|Error starting HTTP Server: ")) << failed[0];
}

TEST_F(WifiTransferTest, TheAddressReportNamesTheInterfaceToType) {
  start();
  auto port = std::to_string(WifiTransferProvider::listeningPort());
  using wifi::InterfaceAddress;
  // The wanted address is never simply the first in the list. en0 wins over en1, which stands
  // before it; eth1 loses because its first flag is false; lo, with the second flag set, is not
  // offered even when it is alone. wlan0 wins over docker0 through its last flag, which the other
  // entries leave at its default.
  const std::pair<std::vector<InterfaceAddress>, std::string> cases[] = {
      {{{"lo", "127.0.0.1", true, true}, {"en1", "10.0.0.2", true, false}, {"en0", "192.168.1.5", true, false}},
       "192.168.1.5"},
      {{{"lo", "127.0.0.1", true, true}, {"en1", "10.0.0.2", true, false}}, "10.0.0.2"},
      {{{"lo", "127.0.0.1", true, true}, {"eth1", "172.16.0.9", false, false}, {"eth0", "172.16.0.3", true, false}},
       "172.16.0.3"},
      {{{"lo", "127.0.0.1", true, true},
        {"docker0", "172.17.0.1", true, false},
        {"wlan0", "192.168.1.7", true, false, true}},
       "192.168.1.7"},
      {{{"lo", "127.0.0.1", true, true}}, ""},
  };
  for (const auto& [interfaces, address] : cases) {
    SCOPED_TRACE(address);
    provider->displayInfoUpdate(interfaces);
    // The alert is shown from the main run loop, so without this call the list would still be
    // empty.
    platform::RunLoop::main().poll();
    auto alerts = takeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    if (address.empty()) {
      EXPECT_EQ(alerts[0], "WiFi Transfer|Wifi: No Connection!\n");
    } else {
      EXPECT_EQ(alerts[0], "WiFi Transfer|Connect from your computer browser using\nhttp://" + address + ":" + port +
                               " (Internal) or\nEnsure no firewall is blocking your traffic/port.");
    }
    // The provider keeps the full list, loopback included, and not just the address it recommends.
    EXPECT_EQ(provider->addresses().size(), interfaces.size());
  }
}

TEST(InterfaceAddresses, TheDefaultRouteOfTheLowestMetricNamesItsInterface) {
  // The tables have the layout of Linux's /proc/net/route. In the first, docker0 has the lowest
  // metric, 0, but its destination is not 00000000, so it is no default route; of the other two,
  // wlan0 with 100 beats tun0 with 600. In the second, flags 0002 lack the lowest bit, which marks
  // a route as up. An empty table gives no name.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
       "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
       "tun0\t00000000\t00000000\t0001\t0\t0\t600\t00000000\t0\t0\t0\n"
       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "wlan0"},
      {"Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
       "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",  // not up
       std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [table, expected] : cases) {
    // The function reads from a stream, so a fixed text can take the place of the machine's own
    // table.
    std::istringstream routes(table);
    EXPECT_EQ(wifi::defaultRouteInterface(routes), expected) << table;
  }
}

TEST(ServiceAdvertising, TheServiceIsRegisteredWhenADaemonAnswers) {
  platform::ServiceAdvertiser advertiser(WifiTransferProvider::kServiceType, "Tandor test", 18080);
  if (!advertiser.hasDaemon()) GTEST_SKIP() << "no Avahi daemon answers on this machine; nothing to advertise to";
  // The daemon confirms the registration later, through the main run loop, so the loop has to run
  // until then.
  EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return advertiser.isEstablished(); }, testsupport::kPatience));
}

}  // namespace tandor::testing
